// set: changes requirements by rule. Each record takes the first rule that
// matches its Need and halves; only its NeedLevel field's text is rewritten.
#include "cli/Changes.h"
#include "cli/Rules.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <ostream>

namespace cli {

namespace {

constexpr std::string_view RuleOption = "--rule";

std::vector<TRule> RulesOf(const std::vector<TCommandOption>& options) {
    std::vector<TRule> rules;
    for (const TCommandOption& option : options) {
        if (option.Name == RuleOption) {
            rules.push_back(std::get<TRule>(ParseRule(option.Value)));
        }
    }
    return rules;
}

std::optional<std::string> Validate(const std::vector<TCommandOption>& options) {
    bool anyRule = false;
    for (const TCommandOption& option : options) {
        if (option.Name != RuleOption) {
            continue;
        }
        anyRule = true;
        const auto rule = ParseRule(option.Value);
        if (const std::string* problem = std::get_if<std::string>(&rule)) {
            return "--rule '" + core::VisibleText(option.Value) + "': " + *problem;
        }
    }
    if (!anyRule) {
        return "set needs at least one --rule";
    }
    return ValidateChangeOptions(options);
}

int Run(TTableRun& run) {
    TTableReader& reader = run.Reader;
    const std::vector<TRule> rules = RulesOf(run.Options);
    std::vector<size_t> changedBy(rules.size());
    TChangeOutput output(run);
    run.Output.WriteMark();
    if (reader.Options().Header) {
        output.Record(reader.HeaderRecord(), reader.HeaderRecord().Text, std::nullopt);
    }
    size_t read = 0;
    TRecord record;
    while (run.Output.Out() && reader.Next(record)) {
        std::optional<TChange> change;
        std::string changed;
        if (!record.Blank()) {
            ++read;
            TRequirement requirement;
            std::string finding;
            const std::optional<std::string> problem = reader.Problem(record);
            const TIntegerField::TKind kind =
                problem ? TIntegerField::TKind::Bad
                        : ReadRequirement(reader, record, requirement, finding);
            if (problem) {
                run.Findings.Report(record, *problem, record.OpenQuoteLine);
            } else if (kind == TIntegerField::TKind::Bad) {
                run.Findings.Report(record, finding); // left as it is
            } else if (kind == TIntegerField::TKind::Number) {
                const core::TNeedLevelHalves before = core::UnpackNeedLevel(requirement.Level);
                const TRule* rule = FirstMatch(rules, requirement.Need, before);
                const core::TNeedLevelHalves after = rule ? Apply(*rule, before) : before;
                if (after.low != before.low || after.high != before.high) {
                    ++changedBy[static_cast<size_t>(rule - rules.data())];
                    const int32_t level = core::PackNeedLevel(after.low, after.high);
                    change = TChange{requirement.Level, level,
                                     ChangeDetail(requirement.Need, before, after)};
                    changed = reader.ReplaceField(record, reader.LevelColumn(),
                                                  core::IntToStr(level), record.Body().size());
                }
            }
        }
        output.Record(record, change ? std::string_view(changed) : record.Text, change);
    }
    const int status = output.Finish();
    size_t total = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
        run.Err << reader.Place(nullptr, 0) << "rule " << i + 1 << " '"
                << core::VisibleText(rules[i].Text) << "': " << changedBy[i] << " changed\n";
        total += changedBy[i];
    }
    const int found =
        Summarize(reader, run.Err, {{"records read", read}, {"changed", total}}, run.Findings);
    return status != 0 ? status : found;
}

} // namespace

extern const TTableCommand SetCommand{
    "set",
    "changes NeedLevels by rule: --rule 'need=10 low=0 high=40 => high=45'.\n"
    "Conditions need=, low= and high= take a number or a range A..B, the\n"
    "assignments low= and high= a number; a record takes the first rule that\n"
    "matches, and only its NeedLevel field is rewritten",
    {ListOption},
    {RuleOption, SqlOption, DialectOption},
    false,
    Validate,
    Run,
};

} // namespace cli
