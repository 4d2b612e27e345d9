// set: changes requirements by rule. Each record takes the first rule that
// matches its line, Need and halves; only its NeedLevel field's text is rewritten.
#include "cli/Changes.h"
#include "cli/Messages.h"
#include "cli/Rules.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <ostream>

namespace cli {

namespace {

// Gives the message to refuse the settings with, or whatever ValidateChangeOptions returns. The
// missing rule is checked first, so its message comes before any about the other options.
std::optional<std::string> Validate(const TSettings& settings) {
    if (settings.Rules.empty()) {
        return _("set needs at least one --rule");
    }
    return ValidateChangeOptions(settings);
}

// Rewrites matching records and counts the changes by rule: changedBy_[i] belongs to rules_[i].
// Record raises the counters; Finish and Counts read them.
class TSet : public TTableCommand {
public:
    explicit TSet(const std::vector<TRule>& rules) : rules_(rules), changedBy_(rules.size()) {}

    TRecordOutput::TMode Mode(const TSettings& settings) const override {
        return ChangeMode(settings);
    }
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::ReportAndPass; }

    void Header(TTableRun& run) override {
        if (run.Reader.Options().Header) {
            run.Output.WriteHeader(run.Reader.HeaderRecord(), run.Reader.HeaderRecord().Text);
        }
    }

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        const TRecord& record = classified.Record;
        using TClass = TClassifiedRecord::TClass;
        // Other classes are passed through before Requirement is looked at, so no rule is tried on
        // them.
        if (classified.Class != TClass::Kinds && classified.Class != TClass::OtherCode) {
            run.Output.Write(record, record.Text); // left as it is
            return;
        }
        const TRequirement& requirement = classified.Requirement;
        const core::TNeedLevelHalves before = core::UnpackNeedLevel(requirement.Level);
        // Only the first match counts: if it changes nothing, later rules still don't get the
        // record.
        const TRule* rule = FirstMatch(rules_, {record.Line, requirement.Need, before});
        const core::TNeedLevelHalves after = rule ? Apply(*rule, before) : before;
        // Covers both no match and a rule that sets what is already there. With 'need=10 =>
        // high=45', halves 0 and 40 become 0 and 45 and are rewritten, while 0 and 45 keep their
        // text and aren't counted. Past this point rule can't be null.
        if (after.low == before.low && after.high == before.high) {
            run.Output.Write(record, record.Text);
            return;
        }
        // The subtraction needs rule to point into rules_ itself, not into a copy; the third rule
        // gives index 2.
        ++changedBy_[static_cast<size_t>(rule - rules_.data())];
        const int32_t level = core::PackNeedLevel(after.low, after.high);
        const std::string_view changed = run.Reader.ReplaceField(
            record, run.Reader.LevelColumn(), core::IntToStr(level), record.Body().size(), text_);
        run.Output.Write(record, changed, ChangeOf(requirement, level));
    }

    // Reports each rule, also one that changed nothing, numbered from 1. The lines go to Err,
    // apart from the records.
    void Finish(TTableRun& run) override {
        for (size_t i = 0; i < rules_.size(); ++i) {
            run.Err << run.Reader.Place(nullptr, 0)
                    << Format(_("rule {0} '{1}': {2} changed"),
                              {std::to_string(i + 1), core::VisibleText(rules_[i].Text),
                               std::to_string(ChangesMade(run, changedBy_[i]))})
                    << '\n';
        }
    }

    // A record raises at most one counter, so the sum counts no record twice.
    TCounts Counts(const TTableRun& run) const override {
        size_t total = 0;
        for (const size_t changed : changedBy_) {
            total += changed;
        }
        return {{N_("changed"), ChangesMade(run, total)}};
    }

private:
    // Not a copy: the vector must outlive this object and keep its size, which changedBy_ took at
    // construction.
    const std::vector<TRule>& rules_;
    std::vector<size_t> changedBy_;
    std::string text_; // the record being written
};

int Run(const TInvocation& invocation) {
    TSet set(invocation.Settings.Rules);
    return RunTableCommand(invocation, set);
}

} // namespace

extern const TCommand SetCommand{
    .Name = "set",
    .Operands = "--rule RULE... [OPTIONS] [FILE]",
    .Summary = N_("changes NeedLevels by rule: --rule 'need=10 low=0 high=40 => high=45'.\n"
                  "Conditions need=, low=, high= and line= (the line a record begins on)\n"
                  "take a number or a range A..B, the assignments low= and high= a number;\n"
                  "a record takes the first rule that matches, and only its NeedLevel field\n"
                  "is rewritten"),
    .Validate = Validate,
    .Run = Run,
};

} // namespace cli
