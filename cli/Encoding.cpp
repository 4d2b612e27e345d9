#include "cli/Encoding.h"

#include "core/VisibleText.h"

namespace cli {

namespace {

void AppendUnit(std::string& out, char16_t unit, bool littleEndian) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
}

// A surrogate code point in the three bytes the reader writes for a lone one.
std::optional<char16_t> LoneSurrogate(std::string_view text) {
    if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xED) {
        return std::nullopt;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) {
        return std::nullopt;
    }
    return static_cast<char16_t>(0xD000 | (second & 0x3F) << 6 | (third & 0x3F));
}

} // namespace

std::optional<std::string> Utf8ToUtf16(std::string_view text, bool littleEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t at = 0; at < text.size();) {
        const core::TUtf8Sequence sequence = core::DecodeUtf8(text.substr(at));
        if (sequence.Length == 0) {
            const std::optional<char16_t> surrogate = LoneSurrogate(text.substr(at));
            if (!surrogate) {
                return std::nullopt;
            }
            AppendUnit(out, *surrogate, littleEndian);
            at += 3;
            continue;
        }
        const char32_t c = sequence.CodePoint;
        if (c < 0x10000) {
            AppendUnit(out, static_cast<char16_t>(c), littleEndian);
        } else {
            AppendUnit(out, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), littleEndian);
            AppendUnit(out, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), littleEndian);
        }
        at += sequence.Length;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at; // ASCII, most of any table
            continue;
        }
        const size_t length = core::DecodeUtf8(text.substr(at)).Length;
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

} // namespace cli
