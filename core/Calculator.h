#pragma once

// The whole calculator: state, requirement kinds, NeedLevel packing and the
// text conversions they use. Standard library only; no window.

#include "core/CalculatorState.h"
#include "core/Conversions.h"
#include "core/NeedLevel.h"
#include "core/RequirementKinds.h"
