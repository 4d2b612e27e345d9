#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The catalogue's text for a message written for a person, as GNU tools
// mark theirs: _("...") around prose, NGettext for counts, N_("...") for a
// text in a table that is looked up where it is written. Data, syntax and
// the FILE:LINE: prefixes never go through it.
const char* _(const char* message);
const char* NGettext(const char* singular, const char* plural, unsigned long count);
constexpr const char* N_(const char* message) {
    return message;
}

// Chooses the catalogue as the user's locale says (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). NEEDLEVEL_LOCALEDIR, when set, names the folder of
// catalogues in place of the installed one, for a build that is not installed.
void UseUserLanguage();

// The pattern with "{0}" to "{9}" replaced by the values, so that a
// translation can put them in the order its language needs. The values are
// data, never read as patterns; "{{" is a "{", and a placeholder without a
// value stays as it is.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values);

// "a, b and c" or "a, b or c", in the catalogue's words.
enum class TJoin { And, Or };
std::string ListOf(const std::vector<std::string>& items, TJoin join);

// The columns a UTF-8 text takes on a terminal: two for each wide (East
// Asian) character, so that a translated lead lines up the lines under it.
size_t DisplayWidth(std::string_view text);

} // namespace cli
