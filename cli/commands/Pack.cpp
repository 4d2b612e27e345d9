// pack: the NeedLevel of two halves.
#include "cli/Batch.h"
#include "core/Calculator.h"

namespace cli {

namespace {

TResult Pack(const TValues& values) {
    TResult result;
    const std::optional<int32_t> low = ToInt(values[0], result);
    const std::optional<int32_t> high = ToInt(values[1], result);
    if (low && high) {
        result.Line = core::IntToStr(core::PackNeedLevel(*low, *high));
    }
    return result;
}

int Run(const TInvocation& invocation) {
    return RunOnValues(invocation, 2, Pack);
}

} // namespace

extern const TCommand PackCommand{
    .Name = "pack",
    .Operands = "LOW HIGH",
    .Summary = "the NeedLevel of two halves",
    .Run = Run,
};

} // namespace cli
