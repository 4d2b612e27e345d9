#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// How many characters of a failed text a message names before it is cut.
inline constexpr size_t ShownTextCharacters = 200;

// A text from outside as a message may show it: every character that would
// act instead of showing (C0 and C1 controls, DEL, bidirectional controls,
// line and paragraph separators) is written as an escape, "\x0A" for those
// below U+0080 and "\u202E" for the others; a byte that is not part of valid
// UTF-8 is written "\xFF". After maxCharacters characters of the text, the
// rest is replaced by "…". Each escape stands for one character.
std::string VisibleText(std::string_view text, size_t maxCharacters = ShownTextCharacters);

} // namespace core
