#pragma once

#include "core/CalculatorState.h"

#include <cstdint>

namespace core {

struct TNeedLevelHalves {
    uint16_t low;
    uint16_t high;
};

// The high half in bits 16 to 31, the low half in bits 0 to 15; each argument
// is cut to its lowest 16 bits, silently.
int32_t PackNeedLevel(int32_t low, int32_t high);

TNeedLevelHalves UnpackNeedLevel(int32_t value);

// Packs LowText and HighText into NeedLevelText. Does nothing while no kind is
// chosen; a text that is not an integer throws EConvertError before any write.
void CombineNeedLevel(TCalculatorState& state);

// Splits NeedLevelText into LowText and HighText, with the same rules.
void SplitNeedLevel(TCalculatorState& state);

} // namespace core
