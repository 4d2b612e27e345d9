#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tests {

// piece, times times over: the long texts of the test tables.
inline std::string Repeat(std::string_view piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

} // namespace tests
