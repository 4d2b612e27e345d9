#pragma once

#include <algorithm>
#include <string_view>

namespace cli {

// Whether two names are the same but for the case of their ASCII letters,
// as option values and column names are compared.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace cli
