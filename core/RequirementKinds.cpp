/*
 * Applies a row of the kind table to the state, with IsKindChosen as the bounds check before the
 * row is read.
 */
#include "core/RequirementKinds.h"

namespace core {

bool IsKindChosen(const TCalculatorState& state) {
    // Read as unsigned, every negative index lies beyond the table.
    return static_cast<uint32_t>(state.KindIndex) < RequirementKinds.size();
}

void SelectKind(TCalculatorState& state, int32_t index) {
    state.KindIndex = index;
    // An index outside the table stays stored, while captions and texts keep their previous
    // values.
    if (!IsKindChosen(state)) {
        return;
    }
    const TRequirementKind& kind = RequirementKinds[static_cast<size_t>(index)];
    state.LowCaption = kind.LowCaption;
    state.HighCaption = kind.HighCaption;
    state.NeedText = kind.NeedCode;
    if (kind.HighPreset) {
        state.HighText = *kind.HighPreset;
    }
}

} // namespace core
