// pack: the NeedLevel of two halves.
#include "cli/Batch.h"
#include "cli/Messages.h"
#include "core/Calculator.h"

namespace cli {

namespace {

TResult Pack(std::span<const int32_t> numbers, const TValues&) {
    return {core::IntToStr(core::PackNeedLevel(numbers[0], numbers[1])), {}};
}

} // namespace

extern const TCommand PackCommand{
    .Name = "pack",
    .Operands = "LOW HIGH",
    .Summary = N_("the NeedLevel of two halves"),
    .Run = RunValues<2, Pack>,
};

} // namespace cli
