#include "core/Conversions.h"

#include <optional>

namespace core {

namespace {

constexpr uint64_t MaxHexMagnitude = 0xFFFF'FFFFu;
constexpr uint64_t MaxPositiveDecimal = 2'147'483'647u;
constexpr uint64_t MaxNegativeDecimal = 2'147'483'648u;

std::optional<unsigned> DigitValue(char c, unsigned base) {
    unsigned value = base; // no digit of this base
    if (c >= '0' && c <= '9') {
        value = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        value = static_cast<unsigned>(c - 'a') + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        value = static_cast<unsigned>(c - 'A') + 10;
    }
    if (value >= base) {
        return std::nullopt;
    }
    return value;
}

// The magnitude of digits in base, or nothing when digits is empty, holds a
// non-digit or exceeds limit. Stops at the first excess, so no overflow.
std::optional<uint64_t> ParseMagnitude(std::string_view digits, unsigned base, uint64_t limit) {
    if (digits.empty()) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    for (char c : digits) {
        const std::optional<unsigned> digit = DigitValue(c, base);
        if (!digit) {
            return std::nullopt;
        }
        magnitude = magnitude * base + *digit;
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return magnitude;
}

// Removes a hexadecimal prefix from the front of rest; false when there is none.
bool ConsumeHexPrefix(std::string_view& rest) {
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
            return true;
        }
    }
    return false;
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
    std::string_view rest = text;
    while (rest.starts_with(' ')) {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (rest.starts_with('-') || rest.starts_with('+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (ConsumeHexPrefix(rest)) {
        const std::optional<uint64_t> pattern = ParseMagnitude(rest, 16, MaxHexMagnitude);
        if (!pattern) {
            return std::nullopt;
        }
        // Negation wraps around in 32 bits, so "-$1" is -1 and "-$FFFFFFFF" is 1.
        const uint32_t bits = static_cast<uint32_t>(*pattern);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    const std::optional<uint64_t> magnitude =
        ParseMagnitude(rest, 10, negative ? MaxNegativeDecimal : MaxPositiveDecimal);
    if (!magnitude) {
        return std::nullopt;
    }
    const int64_t value =
        negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
    return static_cast<int32_t>(value);
}

} // namespace

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value"), text_(text) {}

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
