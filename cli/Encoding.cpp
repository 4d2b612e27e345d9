#include "cli/Encoding.h"

#include "cli/Text.h"
#include "core/VisibleText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cli {

namespace {

void AppendUnit(std::string& out, char16_t unit, bool littleEndian) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
}

// Where the next lone 0x80 byte stands, one that starts no double-byte
// character; npos when none does.
size_t FindLoneEuro(std::string_view text, size_t from) {
    size_t at = from;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0x80) {
            return at;
        }
        // A lead byte takes the next one with it (four-byte characters are
        // two such pairs), so a 0x80 trail byte is never taken for a euro.
        at += byte >= 0x81 && byte <= 0xFE ? 2 : 1;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<TEncodingChoice> EncodingNamed(std::string_view name) {
    for (const TEncodingName& encoding : EncodingNames) {
        for (const std::string_view known : encoding.Names) {
            if (!known.empty() && SameIgnoringCase(name, known)) {
                return encoding.Choice;
            }
        }
    }
    return std::nullopt;
}

std::string_view MarkOf(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        return "\xEF\xBB\xBF";
    case TTextEncoding::Utf16LittleEndian:
        return "\xFF\xFE";
    case TTextEncoding::Utf16BigEndian:
        return "\xFE\xFF";
    case TTextEncoding::Gb18030:
        break;
    }
    return "";
}

std::string_view EncodingName(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        return "UTF-8";
    case TTextEncoding::Gb18030:
        return ChineseEncodingName();
    case TTextEncoding::Utf16LittleEndian:
    case TTextEncoding::Utf16BigEndian:
        break;
    }
    return "UTF-16";
}

std::optional<std::string> Gb18030ToUtf8(std::string_view text) {
    if (std::memchr(text.data(), 0x80, text.size()) == nullptr) {
        return ChineseToUtf8(text);
    }
    std::string converted;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t euro = FindLoneEuro(text, from);
        const size_t end = std::min(euro, text.size());
        const std::optional<std::string> piece = ChineseToUtf8(text.substr(from, end - from));
        if (!piece) {
            return std::nullopt;
        }
        converted += *piece;
        if (euro == std::string_view::npos) {
            break;
        }
        converted += "\u20AC";
        from = euro + 1;
    }
    return converted;
}

std::optional<std::string> Utf8ToGb18030(std::string_view text) {
    return Utf8ToChinese(text);
}

bool AppendUtf16(std::string& out, std::string_view text, bool littleEndian) {
    out.reserve(out.size() + text.size() * 2);
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            AppendUnit(out, static_cast<char16_t>(text[at]), littleEndian);
            ++at;
            continue;
        }
        const core::TUtf8Sequence sequence = core::DecodeUtf8(text.substr(at));
        if (sequence.Length == 0) {
            const char32_t surrogate = core::EncodedSurrogate(text.substr(at));
            if (surrogate == 0) {
                return false;
            }
            AppendUnit(out, static_cast<char16_t>(surrogate), littleEndian);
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
    return true;
}

bool IsValidUtf8(std::string_view text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    const auto continuation = [&](size_t at) {
        return at < size && (data[at] & 0xC0u) == 0x80u;
    };
    for (size_t at = 0; at < size;) {
        // Eight ASCII bytes at a time: most of any table.
        uint64_t block = 0;
        if (at + 8 <= size &&
            (std::memcpy(&block, data + at, 8), (block & 0x8080808080808080u) == 0)) {
            at += 8;
            continue;
        }
        const unsigned lead = data[at];
        if (lead < 0x80) {
            ++at;
        } else if (lead >= 0xC2 && lead <= 0xDF && continuation(at + 1)) {
            at += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continuation(at + 1) && continuation(at + 2)) {
            // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
            const unsigned second = data[at + 1];
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) {
                return false;
            }
            at += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4 && continuation(at + 1) && continuation(at + 2) &&
                   continuation(at + 3)) {
            // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..).
            const unsigned second = data[at + 1];
            if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
                return false;
            }
            at += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace cli
