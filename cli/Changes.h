#pragma once

#include "cli/Settings.h"
#include "cli/TableCommand.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// What the commands that change NeedLevels have in common: where the
// changes go (the table with them made, --list, or --sql TABLE with --key
// and --dialect), and how a change is described.

// A usage error in those options, or nothing.
std::optional<std::string> ValidateChangeOptions(const TSettings& settings);

TRecordOutput::TMode ChangeMode(const TSettings& settings);

// How many of a run's changes were made: none where the statements that
// would have made them were withheld.
inline size_t ChangesMade(const TTableRun& run, size_t changes) {
    return run.Output.Withheld() ? 0 : changes;
}

// The change of a record's NeedLevel from what was read to after.
inline TChange ChangeOf(const TRequirement& requirement, int32_t after) {
    return {requirement.Need, requirement.Level, after};
}

} // namespace cli
