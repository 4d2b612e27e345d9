#pragma once

#include "cli/Settings.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

// One option of needlevel's commands. The table of them is what the parser
// reads, what --help shows and what the manual's list of options is checked
// against.
struct TOption {
    std::string_view Name;     // "--delimiter"
    std::string_view Argument; // "D" as help shows it; empty for a flag; "[=S]" for a
                               // value that may follow the name after "=" only
    const char* Help;          // marked N_; lines of at most 56 columns
    std::string_view Commands; // the commands that take it, separated by blanks; "*" for all
    // Takes the option's value (empty for a flag) into the settings; a usage
    // error, or nothing.
    std::optional<std::string> (*Set)(TSettings& settings, const std::string& value);
};

std::span<const TOption> Options();

// The option of that name ("--delimiter"), or nullptr.
const TOption* OptionNamed(std::string_view name);

bool TakesOption(const TOption& option, std::string_view command);

// The settings of a command's arguments (those after its name), or the
// usage error that stops them. Only "--" options are options, and "-h";
// "--" ends them, and "-" is an operand.
std::variant<TSettings, std::string> ParseArguments(std::string_view command,
                                                    std::span<const std::string> args);

// The options a command takes, as --help lists them; with no command, all
// of them, each of only some commands with their names.
void WriteOptions(std::ostream& out, std::string_view command);

} // namespace cli
