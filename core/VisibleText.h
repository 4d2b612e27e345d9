#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The valid UTF-8 sequence at the start of text: its length (0 when the
// first byte starts none, overlong forms, surrogates and values past
// U+10FFFF included) and its code point.
struct TUtf8Sequence {
    size_t Length = 0;
    char32_t CodePoint = 0;
};
TUtf8Sequence DecodeUtf8(std::string_view text);

// A surrogate code point written as three bytes, which is how a lone
// surrogate of UTF-16 text comes through as UTF-8; 0 when the text does not
// start with one.
char32_t EncodedSurrogate(std::string_view text);

// Unicode's bidirectional formatting characters (Bidi_Control): the Arabic
// letter mark, the left-to-right and right-to-left marks, the embeddings and
// overrides, and the isolates. Invisible, each changes the direction of the
// text around it.
bool IsBidirectionalControl(char32_t c);

// How many characters of a failed text a message names before it is cut.
inline constexpr size_t ShownTextCharacters = 200;

// A text from outside as a message may show it: every character that would
// act instead of showing (C0 and C1 controls, DEL, bidirectional controls,
// line and paragraph separators) is written as an escape, "\x0A" for those
// below U+0080 and "\u202E" for the others; a byte that is not part of valid
// UTF-8 is written "\xFF", but a surrogate's three bytes, which is how a lone
// surrogate of UTF-16 text comes through, are written "\uD800". After
// maxCharacters characters of the text, the rest is replaced by "…". Each
// escape stands for one character.
std::string VisibleText(std::string_view text, size_t maxCharacters = ShownTextCharacters);

} // namespace core
