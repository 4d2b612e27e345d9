#include "cli/TableCommand.h"

#include <array>

namespace cli {

extern const TTableCommand AnnotateCommand;
extern const TTableCommand CheckCommand;

std::span<const TTableCommand* const> TableCommands() {
    static const std::array<const TTableCommand*, 2> commands{&AnnotateCommand, &CheckCommand};
    return commands;
}

} // namespace cli
