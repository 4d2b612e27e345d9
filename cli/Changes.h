#pragma once

#include "cli/Settings.h"
#include "cli/TableCommand.h"
#include "core/NeedLevel.h"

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

// What --list says of a change: the halves that changed and, where the kind
// the record belongs to changed with them (the class half of code 45), the
// kind it belongs to now.
std::string ChangeDetail(int32_t need, core::TNeedLevelHalves before, core::TNeedLevelHalves after);

// The change of a record's NeedLevel from before to after.
TChange ChangeOf(const TRequirement& requirement, int32_t after);

} // namespace cli
