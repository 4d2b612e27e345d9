// check: the records whose Need and NeedLevel look wrong, one finding a line
// on the output, then a summary on standard error.
#include "cli/Kinds.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <algorithm>
#include <ostream>

namespace cli {

namespace {

void CheckClass(TTableRun& run, const TRecord& record, int32_t need, std::string_view half,
                int32_t value) {
    static const std::vector<int32_t> classes = ClassNumbers();
    if (std::find(classes.begin(), classes.end(), value) != classes.end()) {
        return;
    }
    std::string allowed;
    for (size_t i = 0; i < classes.size(); ++i) {
        allowed += (i == 0                    ? ""
                    : i + 1 == classes.size() ? " or "
                                              : ", ") +
                   core::IntToStr(classes[i]);
    }
    run.Findings.Report(
        record, "the " + std::string(half) + " half of NeedLevel is a class under Need " +
                    core::IntToStr(need) + ": " + allowed + ", not " + core::IntToStr(value));
}

void CheckClasses(TTableRun& run, const TRecord& record, const TRequirement& requirement,
                  std::span<const core::TRequirementKind* const> kinds) {
    const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
    const auto anyKind = [&](bool (*test)(const core::TRequirementKind&)) {
        return std::any_of(kinds.begin(), kinds.end(),
                           [&](const auto* kind) { return test(*kind); });
    };
    if (anyKind(LowHalfIsClass)) {
        CheckClass(run, record, requirement.Need, "low", halves.low);
    }
    if (anyKind(HighHalfIsClass)) {
        CheckClass(run, record, requirement.Need, "high", halves.high);
    }
}

int Run(TTableRun& run) {
    TTableReader& reader = run.Reader;
    // Without a header, the first record says how many fields a record has.
    std::optional<size_t> fieldCount;
    if (reader.Options().Header) {
        fieldCount = reader.Header().size();
    }
    size_t read = 0;
    size_t checked = 0;
    size_t otherCodes = 0;
    size_t nulls = 0;
    TRecord record;
    while (run.Output.Out() && reader.Next(record)) {
        if (record.Blank()) {
            continue;
        }
        ++read;
        if (const std::optional<std::string> problem = reader.Problem(record)) {
            run.Findings.Report(record, *problem, record.OpenQuoteLine);
            continue;
        }
        if (!fieldCount) {
            fieldCount = record.Fields.size();
        } else if (record.Fields.size() != *fieldCount) {
            run.Findings.Report(record,
                                "has " + std::to_string(record.Fields.size()) + " fields, the " +
                                    (reader.Options().Header ? "header " : "first record ") +
                                    std::to_string(*fieldCount));
            const size_t needed = std::max(reader.NeedColumn(), reader.LevelColumn()) + 1;
            if (record.Fields.size() < needed) {
                continue; // the missing field is the finding already made
            }
        }
        TRequirement requirement;
        std::string finding;
        const TIntegerField::TKind kind = ReadRequirement(reader, record, requirement, finding);
        if (kind == TIntegerField::TKind::Bad) {
            run.Findings.Report(record, finding);
            continue;
        }
        if (kind == TIntegerField::TKind::Null) {
            ++nulls;
            continue;
        }
        const std::span<const core::TRequirementKind* const> kinds = KindsOfCode(requirement.Need);
        if (kinds.empty()) {
            ++otherCodes; // a code of the game's that no kind here describes
            continue;
        }
        ++checked;
        CheckClasses(run, record, requirement, kinds);
    }
    return Summarize(
        reader, run.Err,
        {{"records read", read}, {"checked", checked}, {"with other codes", otherCodes}},
        run.Findings, nulls);
}

} // namespace

extern const TTableCommand CheckCommand{
    "check",
    "the records that look wrong, one FILE:LINE: message a line on the output\n"
    "(a Need or NeedLevel that is not a plain integer as a database reads it, a\n"
    "class half that is no class, a record with another number of fields);\n"
    "the summary goes to standard error",
    {},
    {},
    true,
    nullptr,
    Run,
};

} // namespace cli
