/*
 * Lists the table commands in one fixed order, for callers to walk without owning them.
 */
#include "cli/TableCommand.h"

#include <array>

namespace cli {

extern const TTableCommand AnnotateCommand;
extern const TTableCommand CheckCommand;
extern const TTableCommand SetCommand;
extern const TTableCommand ApplyCommand;

std::span<const TTableCommand* const> TableCommands() {
    // Static, because the span returned only points into this array, which must outlive the call.
    static const std::array<const TTableCommand*, 4> commands{&AnnotateCommand, &CheckCommand,
                                                              &SetCommand, &ApplyCommand};
    return commands;
}

} // namespace cli
