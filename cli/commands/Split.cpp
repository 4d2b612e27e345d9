// split: the low and the high half of a NeedLevel.
#include "cli/Batch.h"
#include "core/Calculator.h"

namespace cli {

namespace {

TResult Split(const TValues& values) {
    TResult result;
    if (const std::optional<int32_t> level = ToInt(values[0], result)) {
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(*level);
        result.Line = core::IntToStr(halves.low) + '\t' + core::IntToStr(halves.high);
    }
    return result;
}

int Run(const TInvocation& invocation) {
    return RunOnValues(invocation, 1, Split);
}

} // namespace

extern const TCommand SplitCommand{
    .Name = "split",
    .Operands = "NEEDLEVEL",
    .Summary = "the low and the high half of a NeedLevel, separated by a tab",
    .Run = Run,
};

} // namespace cli
