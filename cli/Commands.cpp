/*
 * Holds the table of the program's commands, the search in it by exact name, and the common form
 * of a usage error.
 */
#include "cli/Command.h"
#include "cli/Messages.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace cli {

// A const object has internal linkage unless it is declared extern, so these lines let the table
// reach definitions in other files. A new command needs a declaration here, a place in the array
// and a larger array size.
extern const TCommand PackCommand;
extern const TCommand SplitCommand;
extern const TCommand ExplainCommand;
extern const TCommand KindsCommand;
extern const TCommand AnnotateCommand;
extern const TCommand CheckCommand;
extern const TCommand SetCommand;
extern const TCommand ApplyCommand;

std::span<const TCommand* const> Commands() {
    // The array is static because the returned span only points at it and must stay valid after
    // the call.
    static const std::array<const TCommand*, 8> commands{
        &PackCommand,     &SplitCommand, &ExplainCommand, &KindsCommand,
        &AnnotateCommand, &CheckCommand, &SetCommand,     &ApplyCommand,
    };
    return commands;
}

const TCommand* CommandNamed(std::string_view name) {
    const std::span<const TCommand* const> commands = Commands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const TCommand* command) { return command->Name == name; });
    return found == commands.end() ? nullptr : *found;
}

int Misuse(std::ostream& err, std::string_view reason) {
    err << "needlevel: " << reason << '\n' << _("(needlevel --help tells more)") << '\n';
    return 2;
}

} // namespace cli
