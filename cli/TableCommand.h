#pragma once

#include "cli/Table.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// Where a table command's findings go, each "FILE:LINE: KEY VALUE: message"
// on a line of its own, and how many there were.
class TFindings {
public:
    TFindings(const TTableReader& reader, std::ostream& to) : reader_(reader), to_(to) {}
    void Report(const TRecord& record, std::string_view message, size_t line = 0);
    size_t Count() const { return count_; }

private:
    const TTableReader& reader_;
    std::ostream& to_;
    size_t count_ = 0;
};

// Writes the run's summary on standard error, "FILE: records read: 8,
// checked: 5, ..., findings: 4", the counts in their order, then the NULLs
// counted where the table's format has them, and the findings last; returns
// the status they give: 1 with findings, else 0.
using TCounts = std::vector<std::pair<std::string_view, size_t>>;
int Summarize(const TTableReader& reader, std::ostream& err, const TCounts& counts,
              const TFindings& findings, std::optional<size_t> nulls = std::nullopt);

// A command-specific option and its value ("" for a flag).
struct TCommandOption {
    std::string Name;
    std::string Value;
};

// What a table command is given: the table past its header, where its
// output goes, its findings and its own options.
struct TTableRun {
    TTableReader& Reader;
    TTableWriter& Output;
    std::ostream& Err;
    TFindings& Findings;
    const std::vector<TCommandOption>& Options;
};

// A command over a whole table. Each lives in a file of its own in commands/
// and is listed once in TableCommands.cpp.
struct TTableCommand {
    std::string_view Name;
    std::string_view Summary;             // for --help
    std::vector<std::string_view> Flags;  // its own options without a value
    std::vector<std::string_view> Valued; // its own options with one
    bool FindingsToOutput = false;        // a command whose output is its findings
    // Checks its options before the table is read: a usage error, or nothing.
    std::optional<std::string> (*Validate)(const std::vector<TCommandOption>& options) = nullptr;
    // Returns the exit status: 0, or 1 when some record was bad.
    int (*Run)(TTableRun& run) = nullptr;
};

std::span<const TTableCommand* const> TableCommands();

// The fields annotate adds at the end of each record, in this order, and
// apply takes away again.
inline constexpr std::array<std::string_view, 5> AddedColumns{
    "NeedKind", "NeedLowMeaning", "NeedLow", "NeedHighMeaning", "NeedHigh"};
inline constexpr size_t AddedLow = 2;  // the low half, unsigned decimal
inline constexpr size_t AddedHigh = 4; // the high half

// Need and NeedLevel as a database stores them: plain decimal integers.
struct TRequirement {
    int32_t Need = 0;
    int32_t Level = 0;
};

// How one of a record's integer fields reads.
struct TIntegerField {
    enum class TKind { Number, Null, Bad } Kind = TKind::Bad;
    int32_t Value = 0;
    std::string Problem; // for Bad: the message, its column named
};

TIntegerField ReadIntegerField(const TTableReader& reader, const TRecord& record, size_t column);

// Need and NeedLevel of a record: a NULL in either (Null), a number in both,
// or the finding that says why not.
TIntegerField::TKind ReadRequirement(const TTableReader& reader, const TRecord& record,
                                     TRequirement& requirement, std::string& problem);

} // namespace cli
