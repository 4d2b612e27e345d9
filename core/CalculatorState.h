#pragma once

#include <cstdint>
#include <string>

namespace core {

// Everything the window shows, one field per control. The defaults are what
// the window shows when it opens.
struct TCalculatorState {
    int32_t KindIndex = -1; // row of RequirementKinds; -1 while no kind is chosen
    std::string LowText = "0";
    std::string HighText = "0";
    std::string NeedText = "0";
    std::string NeedLevelText = "0";
    std::string LowCaption = "LabelLo";
    std::string HighCaption = "Label2";

    bool operator==(const TCalculatorState&) const = default;
};

} // namespace core
