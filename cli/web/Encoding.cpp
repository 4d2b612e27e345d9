#include "cli/Encoding.h"

#include "cli/Messages.h"

#include <cstdint>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace cli {

namespace {

// Emscripten's C library reads GB18030 but cannot write it: the writing
// direction is its reading turned round, each code asked of it once, so
// that a text read and written back keeps its bytes.
class TDecoder {
public:
    TDecoder() : converter_(iconv_open("UTF-8", "GB18030")) {
        if (converter_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(
                Format(_("iconv cannot convert from {0} to {1}"), {"GB18030", "UTF-8"}));
        }
    }
    ~TDecoder() { iconv_close(converter_); }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // No GB18030 character takes more bytes in UTF-8 than twice its own, so
    // the output always has room: a converter that asks for more (this one
    // does for U+10FFFF, ever again) has met what it cannot read.
    std::optional<std::string> Convert(std::string_view text) {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        std::string converted(text.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(text.data()); // iconv's signature, not a write
        size_t inLeft = text.size();
        char* out = converted.data();
        size_t outLeft = converted.size();
        if (iconv(converter_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
            inLeft > 0 || outLeft > converted.size()) {
            return std::nullopt;
        }
        converted.resize(converted.size() - outLeft);
        return converted;
    }

private:
    iconv_t converter_;
};

TDecoder& Decoder() {
    static TDecoder decoder;
    return decoder;
}

constexpr unsigned FirstLead = 0x81;
constexpr unsigned Leads = 0xFE - FirstLead + 1;
constexpr unsigned Digits = 10;
// 81 30 81 30 to 84 31 A4 39 hold the rest of the Basic Multilingual Plane;
// from 90 30 81 30 on, the supplementary planes follow in order.
constexpr uint32_t BasicFourByteSequences = 39420;
constexpr uint32_t FirstSupplementary = 189000;

std::string FourByteSequence(uint32_t index) {
    return {static_cast<char>(FirstLead + index / (Digits * Leads * Digits)),
            static_cast<char>('0' + index / (Leads * Digits) % Digits),
            static_cast<char>(FirstLead + index / Digits % Leads),
            static_cast<char>('0' + index % Digits)};
}

// A supplementary plane's character (four bytes from 90 30 81 30 on), which
// the C library reads wrong: its code point, else 0.
char32_t SupplementaryAt(std::string_view text, size_t at) {
    if (at + 4 > text.size()) {
        return 0;
    }
    const auto byte = [&](size_t k) {
        return static_cast<unsigned char>(text[at + k]);
    };
    const bool digits = byte(1) >= '0' && byte(1) <= '9' && byte(3) >= '0' && byte(3) <= '9';
    if (byte(0) < 0x90 || byte(0) > 0xFE || byte(2) < FirstLead || byte(2) > 0xFE || !digits) {
        return 0;
    }
    const uint32_t index = (byte(0) - FirstLead) * Digits * Leads * Digits +
                           (byte(1) - '0') * Leads * Digits + (byte(2) - FirstLead) * Digits +
                           (byte(3) - '0');
    const uint32_t c = 0x10000 + (index - FirstSupplementary);
    return c <= 0x10FFFF ? c : 0;
}

void AppendUtf8(std::string& out, char32_t c) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// The one code point a UTF-8 text of one character stands for.
char32_t OnlyCodePoint(std::string_view utf8) {
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (utf8.size() != length) {
        return 0;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
    }
    return c;
}

// Each character of the Basic Multilingual Plane's GB18030 code, as the
// C library reads it back: empty where it reads none.
class TEncoderTable {
public:
    TEncoderTable() : codes_(0x10000) {
        for (unsigned lead = FirstLead; lead < FirstLead + Leads; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail != 0x7F) {
                    Learn({static_cast<char>(lead), static_cast<char>(trail)});
                }
            }
        }
        for (uint32_t index = 0; index < BasicFourByteSequences; ++index) {
            Learn(FourByteSequence(index));
        }
    }

    const std::string& Code(char32_t c) const { return codes_[c]; }

private:
    void Learn(const std::string& code) {
        const std::optional<std::string> read = Decoder().Convert(code);
        if (!read || read->empty()) {
            return;
        }
        const char32_t c = OnlyCodePoint(*read);
        if (c > 0x7F && c < 0x10000 && codes_[c].empty()) {
            codes_[c] = code;
        }
    }

    std::vector<std::string> codes_;
};

// The next code point of a valid UTF-8 text, advancing at.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const char32_t c = OnlyCodePoint(text.substr(at, length));
    at += length;
    return c;
}

} // namespace

// The supplementary characters read here, the rest by the C library.
std::optional<std::string> ChineseToUtf8(std::string_view text) {
    std::string converted;
    size_t from = 0;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const char32_t supplementary = lead >= 0x90 ? SupplementaryAt(text, at) : 0;
        if (supplementary == 0) {
            const bool pair = lead >= FirstLead && lead <= 0xFE && at + 1 < text.size();
            const bool four = pair && text[at + 1] >= '0' && text[at + 1] <= '9';
            at += four ? 4 : pair ? 2 : 1;
            continue;
        }
        const std::optional<std::string> before = Decoder().Convert(text.substr(from, at - from));
        if (!before) {
            return std::nullopt;
        }
        converted += *before;
        AppendUtf8(converted, supplementary);
        at += 4;
        from = at;
    }
    const std::optional<std::string> rest = Decoder().Convert(text.substr(from));
    if (!rest) {
        return std::nullopt;
    }
    return from == 0 ? *rest : converted + *rest;
}

bool ChineseConverts(std::string_view text) {
    return ChineseToUtf8(text).has_value();
}

std::optional<std::string> Utf8ToChinese(std::string_view text) {
    if (!IsValidUtf8(text)) {
        return std::nullopt;
    }
    static const TEncoderTable table;
    std::string converted;
    converted.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if (c < 0x80) {
            converted += static_cast<char>(c);
        } else if (c >= 0x10000) {
            converted += FourByteSequence(FirstSupplementary + (c - 0x10000));
        } else if (const std::string& code = table.Code(c); !code.empty()) {
            converted += code;
        } else {
            return std::nullopt;
        }
    }
    return converted;
}

std::string_view ChineseEncodingName() {
    return "GB18030";
}

} // namespace cli
