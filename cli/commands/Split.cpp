// split: the low and the high half of a NeedLevel.
#include "cli/Batch.h"
#include "cli/Messages.h"
#include "core/Calculator.h"

namespace cli {

namespace {

TResult Split(std::span<const int32_t> numbers, const TValues&) {
    const core::TNeedLevelHalves halves = core::UnpackNeedLevel(numbers[0]);
    return {core::IntToStr(halves.low) + '\t' + core::IntToStr(halves.high), {}};
}

} // namespace

extern const TCommand SplitCommand{
    .Name = "split",
    .Operands = "NEEDLEVEL",
    .Summary = N_("the low and the high half of a NeedLevel, separated by a tab"),
    .Run = RunValues<1, Split>,
};

} // namespace cli
