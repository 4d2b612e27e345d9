#include "core/Conversions.h"

namespace core {

namespace {

constexpr uint64_t MaxHexMagnitude = 0xFFFF'FFFFu;
constexpr uint64_t MaxPositiveDecimal = 2'147'483'647u;
constexpr uint64_t MaxNegativeDecimal = 2'147'483'648u;

// The value of c as a digit of base, or base itself when it is none.
unsigned DigitValue(unsigned char c, unsigned base) {
    const unsigned decimal = c - unsigned{'0'};
    if (decimal < 10u) {
        return decimal;
    }
    const unsigned letter = (c | 0x20u) - unsigned{'a'}; // either case
    return base == 16 && letter < 6u ? letter + 10 : base;
}

} // namespace

// Reads the text in one pass: blanks, a sign, a prefix, then digits up to the
// end. Stops at the first digit that takes the magnitude past the limit, so
// nothing overflows.
std::optional<int32_t> TryStrToInt(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end && *at == ' ') {
        ++at;
    }
    bool negative = false;
    if (at != end && (*at == '-' || *at == '+')) {
        negative = *at == '-';
        ++at;
    }
    unsigned base = 10;
    if (at != end && (*at == '$' || *at == 'x' || *at == 'X')) {
        base = 16;
        ++at;
    } else if (end - at >= 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == end) {
        return std::nullopt; // no digit at all
    }
    const uint64_t limit =
        base == 16 ? MaxHexMagnitude : (negative ? MaxNegativeDecimal : MaxPositiveDecimal);
    uint64_t magnitude = 0;
    for (; at != end; ++at) {
        const unsigned digit = DigitValue(static_cast<unsigned char>(*at), base);
        if (digit >= base) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    if (base == 16) {
        // Negation wraps around in 32 bits, so "-$1" is -1 and "-$FFFFFFFF" is 1.
        const auto bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    const auto value = static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(negative ? -value : value);
}

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error(MessageFor(text)), text_(text) {}

std::string EConvertError::MessageFor(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

int32_t StrToInt(std::string_view text) {
    const std::optional<int32_t> value = TryStrToInt(text);
    if (!value) {
        throw EConvertError(text);
    }
    return *value;
}

std::string IntToStr(int32_t value) {
    return std::to_string(value);
}

} // namespace core
