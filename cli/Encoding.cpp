#include "cli/Encoding.h"

#include "cli/Scanner.h"
#include "cli/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cli {

namespace {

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

TEncodingChoice ChoiceOf(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Gb18030:
        return TEncodingChoice::Gb18030;
    case TTextEncoding::Utf16LittleEndian:
        return TEncodingChoice::Utf16LittleEndian;
    case TTextEncoding::Utf16BigEndian:
        return TEncodingChoice::Utf16BigEndian;
    case TTextEncoding::Utf8:
        break;
    }
    return TEncodingChoice::Utf8;
}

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

bool IsValidUtf8(std::string_view text) {
    // Below a vector's width the copy into one costs more than it saves.
    if (text.size() >= 16) {
        if (const std::optional<bool> verdict = VectorUtf8Verdict(text)) {
            return *verdict;
        }
    }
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
