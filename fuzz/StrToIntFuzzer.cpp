// StrToInt on arbitrary bytes, against an oracle written from the rules
// alone: a grammar check, then a conversion in 64 bits.

#include "core/Calculator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool IsDigit(char c, int base) {
    if (c >= '0' && c <= '9') {
        return true;
    }
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Expects a character that IsDigit accepted. Setting bit 0x20 folds the case, so 'F' and 'f' both
// give 15.
int64_t DigitValue(char c) {
    if (c <= '9') {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

std::optional<int32_t> Oracle(std::string_view text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // At most one prefix is taken; without the break, "0x$1" would lose both and pass as 1. After
    // a lone sign, i equals the size and substr gives an empty view.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.substr(i).starts_with(prefix)) {
            base = 16;
            i += prefix.size();
            break;
        }
    }
    const std::string_view digits = text.substr(i);
    if (digits.empty()) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (!IsDigit(c, base)) {
            return std::nullopt;
        }
    }
    // For all zeros the search gives npos, which min cuts to the size, leaving an empty view and a
    // magnitude of 0.
    const std::string_view significant =
        digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    // With leading zeros gone, more digits than this cannot fit in 32 bits, and ten decimal digits
    // stay far below the limit of int64_t.
    if (significant.size() > (base == 16 ? 8u : 10u)) {
        return std::nullopt;
    }
    int64_t magnitude = 0;
    for (char c : significant) {
        magnitude = magnitude * base + DigitValue(c);
    }
    if (base == 16) {
        const auto bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Tested after the sign is applied, so -2147483648 passes while 2147483648 does not.
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

[[noreturn]] void Mismatch(std::string_view text, const char* what) {
    std::fprintf(stderr, "mismatch on %zu bytes: %s\n", text.size(), what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int32_t> expected = Oracle(text);
    try {
        const int32_t value = core::StrToInt(text);
        if (!expected) {
            Mismatch(text, "accepted a text the rules reject");
        }
        // Mismatch does not return, so expected holds a value here.
        if (value != *expected) {
            Mismatch(text, "wrong value");
        }
    } catch (const core::EConvertError& error) {
        if (expected) {
            Mismatch(text, "rejected a text the rules accept");
        }
        const std::string message = "'" + text + "' is not a valid integer value";
        // what() ends at the first NUL, so the expected message is cut there too through c_str();
        // Text() is compared whole, NULs included.
        if (error.Text() != text || std::string_view(error.what()) != message.c_str()) {
            Mismatch(text, "wrong message");
        }
    }
    return 0;
}
