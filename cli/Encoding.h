#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// GB18030, the superset of GBK (code page 936) in which Chinese Windows
// exports tables. Each conversion is exact or fails: nothing is replaced.
std::optional<std::string> Gb18030ToUtf8(std::string_view text);
std::optional<std::string> Utf8ToGb18030(std::string_view text);

// UTF-8 to UTF-16 in the given byte order. A surrogate code point written as
// three bytes, as the reader writes a lone surrogate, becomes that unit
// again, so UTF-16 read and written back is unchanged; nothing else invalid
// is taken.
std::optional<std::string> Utf8ToUtf16(std::string_view text, bool littleEndian);

bool IsValidUtf8(std::string_view text);

} // namespace cli
