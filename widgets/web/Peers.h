#pragma once

// The web side of each neutral class. The page's elements live in
// JavaScript (Page.js); C++ holds each by a handle, and text crosses the
// edge as UTF-8 with its length, so a NUL in a box is text like any other.

#include "widgets/Application.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace widgets {

// Handles of the page's elements, as Page.js numbers them.
using TElement = int;

struct TControl::TPeer {
    TElement Element = 0;
    TFont Font;
};

struct TForm::TPeer {
    TElement Panel = 0;
    TFont Font;
};

struct TApplication::TPeer {
    explicit TPeer(std::string_view programName) : ProgramName(programName) {}

    // A CSS font-family list: the family, its substitutes, a generic family last.
    std::string FontFamilies(std::string_view family) const;

    std::string ProgramName;
    std::map<std::string, std::vector<std::string>, std::less<>> Substitutes;
};

} // namespace widgets
