#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

// Raised when a text is not an integer; what() names the text as it stood.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(std::string_view text);

    // "'text' is not a valid integer value", the message of a failure of text.
    static std::string MessageFor(std::string_view text);

    // The text that failed, whole.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Reads a signed 32-bit integer: leading blanks, one optional sign, then a
// decimal numeral or a hexadecimal one after "$", "x", "X", "0x" or "0X".
// Decimal values must fit; hexadecimal ones up to FFFFFFFF are taken as a
// 32-bit pattern. Anything else, including a trailing blank, throws EConvertError.
int32_t StrToInt(std::string_view text);

// The same rules without the exception: nothing when text is not an integer.
std::optional<int32_t> TryStrToInt(std::string_view text);

// Plain signed decimal: "-" for negatives, no leading zeros, no separators.
std::string IntToStr(int32_t value);

} // namespace core
