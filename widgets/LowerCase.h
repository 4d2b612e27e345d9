#pragma once

#include <string>
#include <string_view>

namespace widgets {

// Unicode's simple lower-case mapping of one character: one character for
// one, from a table of the program's own, so that every platform lowers alike.
char32_t SimpleLowerCase(char32_t c);

// Valid UTF-8 text with every character after the first in simple lower
// case; a byte that starts no valid sequence stays as it is.
std::string LowerCaseAfterFirst(std::string_view text);

} // namespace widgets
