/*
 * Converts between the two half texts and the combined text of a state. Both directions read their
 * numbers through StrToInt before the first write, so a throw leaves the state untouched.
 */
#include "core/NeedLevel.h"

#include "core/Conversions.h"
#include "core/RequirementKinds.h"

namespace core {

int32_t PackNeedLevel(int32_t low, int32_t high) {
    const uint32_t lowBits = static_cast<uint32_t>(low) & 0xFFFFu;
    // Masking and shifting as unsigned lets the high half reach the sign bit: low 1 and high 32768
    // pack to 0x80000001, shown as -2147483647.
    const uint32_t highBits = static_cast<uint32_t>(high) & 0xFFFFu;
    return static_cast<int32_t>(highBits << 16 | lowBits);
}

TNeedLevelHalves UnpackNeedLevel(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return {static_cast<uint16_t>(bits & 0xFFFFu), static_cast<uint16_t>(bits >> 16)};
}

void CombineNeedLevel(TCalculatorState& state) {
    if (!IsKindChosen(state)) {
        return;
    }
    const int32_t low = StrToInt(state.LowText);
    const int32_t high = StrToInt(state.HighText);
    state.NeedLevelText = IntToStr(PackNeedLevel(low, high));
}

void SplitNeedLevel(TCalculatorState& state) {
    if (!IsKindChosen(state)) {
        return;
    }
    const TNeedLevelHalves halves = UnpackNeedLevel(StrToInt(state.NeedLevelText));
    state.LowText = IntToStr(halves.low);
    state.HighText = IntToStr(halves.high);
}

} // namespace core
