#include "core/VisibleText.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace core {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// First and last of each run of Bidi_Control characters.
constexpr std::pair<char32_t, char32_t> BidirectionalControls[] = {
    {0x061C, 0x061C},
    {0x200E, 0x200F},
    {0x202A, 0x202E},
    {0x2066, 0x2069},
};

// 1 to 4 for a byte that can start a sequence, 0 for one that cannot.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Characters that change how the text around them is laid out or read,
// rather than showing a glyph: they would cut or turn the message around.
bool ActsInsteadOfShowing(char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool separator = c == 0x2028 || c == 0x2029;
    return control || IsBidirectionalControl(c) || separator;
}

void AppendHex(std::string& out, uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += HexDigits[(value >> shift) & 0xFu];
    }
}

} // namespace

bool IsBidirectionalControl(char32_t c) {
    for (const auto& [first, last] : BidirectionalControls) {
        if (c >= first && c <= last) {
            return true;
        }
    }
    return false;
}

char32_t EncodedSurrogate(std::string_view text) {
    if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xED) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (second < 0xA0 || second > 0xBF || (third & 0xC0u) != 0x80u) {
        return 0;
    }
    return 0xD000u | (second & 0x3Fu) << 6 | (third & 0x3Fu);
}

TUtf8Sequence DecodeUtf8(std::string_view text) {
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000}; // by length: no overlong forms
    if (text.empty()) {
        return {};
    }
    const size_t length = SequenceLength(static_cast<unsigned char>(text[0]));
    if (length == 0 || text.size() < length) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 1) {
        return {1, lead};
    }
    char32_t codePoint = lead & (0x7Fu >> length); // the lead byte's payload bits
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) {
            return {};
        }
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < Smallest[length] || surrogate || codePoint > 0x10FFFF) {
        return {};
    }
    return {length, codePoint};
}

std::string VisibleText(std::string_view text, size_t maxCharacters) {
    // Printable ASCII, what most names and fields are, shows as it is; every
    // message that names its file comes here.
    const bool printableAscii =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (printableAscii && text.size() <= maxCharacters) {
        return std::string(text);
    }
    std::string shown;
    shown.reserve(std::min(text.size(), maxCharacters * 4));
    size_t at = 0;
    for (size_t characters = 0; at < text.size(); ++characters) {
        if (characters == maxCharacters) {
            return shown + "…";
        }
        const TUtf8Sequence decoded = DecodeUtf8(text.substr(at));
        if (const char32_t surrogate =
                decoded.Length == 0 ? EncodedSurrogate(text.substr(at)) : 0) {
            shown += "\\u";
            AppendHex(shown, surrogate, 4);
            at += 3;
            continue;
        }
        if (decoded.Length == 0) {
            shown += "\\x";
            AppendHex(shown, static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        if (ActsInsteadOfShowing(decoded.CodePoint)) {
            const bool belowLatin1 = decoded.CodePoint < 0x80;
            shown += belowLatin1 ? "\\x" : "\\u";
            AppendHex(shown, decoded.CodePoint, belowLatin1 ? 2 : 4);
        } else {
            shown.append(text.substr(at, decoded.Length));
        }
        at += decoded.Length;
    }
    return shown;
}

} // namespace core
