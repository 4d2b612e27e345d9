#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Bytes as a failing test shows them: "E4 B8 AD ".
inline std::string SpacedHex(std::string_view text) {
    std::string hex;
    for (const char c : text) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
        hex += byte;
    }
    return hex;
}
