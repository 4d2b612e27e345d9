#pragma once

#include "cli/Sql.h"
#include "cli/TableCommand.h"
#include "core/NeedLevel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cli {

// The options of the commands that change NeedLevels, which say where the
// changes go: the table with them made (the default), a list of them
// (--list), or UPDATE statements (--sql TABLE, with --key and --dialect).
inline constexpr std::string_view ListOption = "--list";
inline constexpr std::string_view SqlOption = "--sql";
inline constexpr std::string_view DialectOption = "--dialect";

// A usage error in those options, or nothing.
std::optional<std::string> ValidateChangeOptions(const std::vector<TCommandOption>& options);

// What --list says of a change: the halves that changed and, where the kind
// the record belongs to changed with them (the class half of code 45), the
// kind it belongs to now.
std::string ChangeDetail(int32_t need, core::TNeedLevelHalves before, core::TNeedLevelHalves after);

// One record's NeedLevel, before and after.
struct TChange {
    int32_t Before = 0;
    int32_t After = 0;
    std::string Detail; // "high 40 -> 45", what --list says of it
};

class TChangeOutput {
public:
    // Throws EUnreadableTable when the statements cannot name what they change.
    explicit TChangeOutput(TTableRun& run);

    // A record as it is to be written, its text in the reader's form, and
    // the change made to it if there is one.
    void Record(const TRecord& record, std::string_view text, const std::optional<TChange>& change);
    // Writes what was held back; the exit status: 2 when the statements
    // could not be written, else 0.
    int Finish();

private:
    TTableRun& run_;
    bool list_ = false;
    std::optional<TSqlUpdates> sql_;
    std::vector<std::string> statements_;
    std::unordered_set<std::string> keys_; // of the records changed
    std::optional<std::string> failure_;   // the first reason the statements cannot be written
};

} // namespace cli
