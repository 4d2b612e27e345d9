#pragma once

// The whole calculator: state, requirement kinds, NeedLevel packing and the
// text conversions they use, and how a message shows a text from outside.
// Standard library only; no window.

#include "core/CalculatorState.h"
#include "core/Conversions.h"
#include "core/NeedLevel.h"
#include "core/RequirementKinds.h"
#include "core/VisibleText.h"
