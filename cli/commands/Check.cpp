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

class TCheck : public TTableCommand {
public:
    TRecordOutput::TMode Mode(const TSettings&) const override {
        return TRecordOutput::TMode::Findings;
    }
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::Report; }

    void Header(TTableRun&) override {}

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        if (classified.Class != TClassifiedRecord::TClass::Kinds) {
            return;
        }
        const TRequirement& requirement = classified.Requirement;
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        const auto anyKind = [&](bool (*test)(const core::TRequirementKind&)) {
            return std::any_of(classified.Kinds.begin(), classified.Kinds.end(),
                               [&](const auto* kind) { return test(*kind); });
        };
        if (anyKind(LowHalfIsClass)) {
            CheckClass(run, classified.Record, requirement.Need, "low", halves.low);
        }
        if (anyKind(HighHalfIsClass)) {
            CheckClass(run, classified.Record, requirement.Need, "high", halves.high);
        }
    }

    TCounts Counts(const TTableRun& run) const override {
        return {{"checked", run.Counted(TClassifiedRecord::TClass::Kinds)},
                {"with other codes", run.Counted(TClassifiedRecord::TClass::OtherCode)}};
    }
};

int Run(const TInvocation& invocation) {
    TCheck check;
    return RunTableCommand(invocation, check);
}

} // namespace

extern const TCommand CheckCommand{
    .Name = "check",
    .Operands = "[OPTIONS] [FILE]",
    .Summary = "the records that look wrong, one FILE:LINE: message a line on the output\n"
               "(a Need or NeedLevel that is not a plain integer as a database reads it, a\n"
               "class half that is no class, a record with another number of fields);\n"
               "the summary goes to standard error",
    .Run = Run,
};

} // namespace cli
