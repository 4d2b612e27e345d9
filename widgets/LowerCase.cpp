/*
 * Lowers UTF-8 text one code point at a time: Decode reads the sequence at an offset,
 * SimpleLowerCase maps it, and Encode writes it back only if it changed. A byte that Decode
 * refuses is copied alone and reading resumes at the next, so no input fails.
 */
#include "widgets/LowerCase.h"

#include <cstddef>

namespace widgets {

namespace {

struct TDecoded {
    size_t Length = 0; // 0: the byte starts no valid sequence
    char32_t Code = 0;
};

TDecoded Decode(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 up would pass U+10FFFF.
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    if (length == 0 || at + length > text.size()) {
        return {};
    }
    // Strips the length bits: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) {
            return {};
        }
        code = code << 6 | (next & 0x3Fu);
    }
    return {length, code};
}

void Encode(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    constexpr unsigned char Lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // U+00E9 takes two bytes: 0xC0 | 3 is 0xC3, then 0x80 | 0x29 is 0xA9.
    out += static_cast<char>(Lead[length] | (code >> (6 * (length - 1))));
    for (int i = length - 2; i >= 0; --i) {
        out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
    }
}

} // namespace

std::string LowerCaseAfterFirst(std::string_view text) {
    std::string lowered;
    lowered.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const TDecoded decoded = Decode(text, at);
        if (decoded.Length == 0) {
            lowered += text[at++];
            continue;
        }
        // Offset 0 alone is exempt, so after an invalid first byte every character is lowered.
        const char32_t lower = at == 0 ? decoded.Code : SimpleLowerCase(decoded.Code);
        if (lower == decoded.Code) {
            lowered.append(text.substr(at, decoded.Length)); // byte for byte, as it came
        } else {
            Encode(lower, lowered);
        }
        at += decoded.Length;
    }
    return lowered;
}

} // namespace widgets
