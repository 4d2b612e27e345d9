#pragma once

#include "cli/Messages.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// How a text's bytes are characters. Gb18030 is the superset of GBK (code
// page 936) in which Chinese Windows exports tables.
enum class TTextEncoding { Utf8, Gb18030, Utf16LittleEndian, Utf16BigEndian };

// What --encoding can name: an encoding, or UTF-16 in the order its
// byte-order mark gives.
enum class TEncodingChoice { Utf8, Gb18030, Utf16, Utf16LittleEndian, Utf16BigEndian };

struct TEncodingName {
    TEncodingChoice Choice;
    std::array<std::string_view, 3> Names; // as --encoding takes them; the first as --help shows it
    const char* Description;               // for --help, marked N_
};

// Every encoding a table can be in, once: --encoding reads it, --help shows it.
inline constexpr std::array<TEncodingName, 5> EncodingNames{{
    {TEncodingChoice::Utf8, {"utf-8", "utf8", ""}, N_("with or without a byte-order mark")},
    {TEncodingChoice::Gb18030, {"gb18030", "gbk", "cp936"}, N_("as Chinese Windows writes tables")},
    {TEncodingChoice::Utf16,
     {"utf-16", "utf16", ""},
     N_("either byte order, after a byte-order mark")},
    {TEncodingChoice::Utf16LittleEndian, {"utf-16le", "utf16le", ""}, N_("with or without a mark")},
    {TEncodingChoice::Utf16BigEndian, {"utf-16be", "utf16be", ""}, N_("with or without a mark")},
}};

std::optional<TEncodingChoice> EncodingNamed(std::string_view name);

// The choice that reads a text in the encoding, whatever mark it has.
TEncodingChoice ChoiceOf(TTextEncoding encoding);

// The byte-order mark of an encoding, empty for GB18030.
std::string_view MarkOf(TTextEncoding encoding);

// How messages name an encoding: "UTF-8", "GB18030", "UTF-16". Where the
// system has no GB18030 (Wine), the Chinese encoding is what it reads
// instead, "GBK (code page 936)".
std::string_view EncodingName(TTextEncoding encoding);

// Each conversion is exact or fails: nothing is replaced. A lone 0x80 byte
// is the euro sign, as code page 936 reads it.
std::optional<std::string> Gb18030ToUtf8(std::string_view text);
std::optional<std::string> Utf8ToGb18030(std::string_view text);

bool IsValidUtf8(std::string_view text);

// Whether Gb18030ToUtf8 would convert the text, without converting it: the
// system's converter is asked about each character once a run, and its
// answer kept in a table.
bool IsValidGb18030(std::string_view text);
// How much of text is characters that Gb18030ToUtf8 would convert, from its
// start up to the first it would not or one cut off at the end. No
// character counted has a line end after its first byte, so within the
// count a line end is a character of its own and the byte after it starts one.
size_t Gb18030SoundPrefix(std::string_view text);

// The system's own conversions for the Chinese encoding, each platform's
// folder has them: GB18030, or GBK where the system has no GB18030.
std::optional<std::string> ChineseToUtf8(std::string_view text);
std::optional<std::string> Utf8ToChinese(std::string_view text);
std::string_view ChineseEncodingName();
// Whether ChineseToUtf8 would convert the text, without keeping what it makes.
bool ChineseConverts(std::string_view text);

} // namespace cli
