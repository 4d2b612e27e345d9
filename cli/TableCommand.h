#pragma once

#include "cli/Command.h"
#include "cli/Output.h"
#include "cli/Table.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {
struct TRequirementKind;
}

namespace cli {

// Need and NeedLevel as a database stores them: plain decimal integers.
struct TRequirement {
    int32_t Need = 0;
    int32_t Level = 0;
};

// What the record loop found out about a record before a command sees it.
// Blank lines are no records and never reach a command.
struct TClassifiedRecord {
    enum class TClass {
        Unreadable, // a quote never closed, half a character, not text: Finding says which
        BadField,   // Need or NeedLevel missing or no plain integer: Finding says why
        Null,       // Need or NeedLevel is NULL
        OtherCode,  // a Need no kind here describes, the game's most common case
        Kinds,      // a Need of the kinds in Kinds
    };
    static constexpr size_t ClassCount = 5;

    const TRecord& Record;
    TClass Class = TClass::Unreadable;
    std::string Finding{};
    // With another number of fields than the header (or, without one, the
    // first record): that number.
    std::optional<size_t> ExpectedFields{};
    TRequirement Requirement{}; // OtherCode and Kinds
    std::span<const core::TRequirementKind* const> Kinds{};
};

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

// What a table command works with: the table past its header, where its
// records and findings go, and how many records of each class were read.
struct TTableRun {
    const TSettings& Settings;
    TTableReader& Reader;
    TRecordOutput& Output;
    TFindings& Findings;
    std::ostream& Err;
    std::array<size_t, TClassifiedRecord::ClassCount> Classes{};

    size_t Counted(TClassifiedRecord::TClass which) const {
        return Classes[static_cast<size_t>(which)];
    }
};

// The counts a summary names after "records read", in their order.
using TCounts = std::vector<std::pair<const char*, size_t>>; // names marked N_

// A command over a whole table: its decisions, which the record loop asks
// for. The loop reads and classifies each record once, reports what every
// command reports (a record it cannot read, and what the flags below ask
// for), counts, passes on blank lines and unfinished records, and writes
// the summary.
class TTableCommand {
public:
    virtual ~TTableCommand() = default;

    // Where the output goes: the table, the findings, or the changes.
    virtual TRecordOutput::TMode Mode(const TSettings& settings) const;
    // What the loop does with a record of another number of fields than the
    // header: nothing; report it; or, for a command that edits records by
    // their columns, report it and pass it on as it was, unseen.
    enum class TFieldCountRule { Ignore, Report, ReportAndPass };
    virtual TFieldCountRule FieldCountRule() const { return TFieldCountRule::Ignore; }
    // Whether the loop reports a Need or NeedLevel that is no plain integer.
    virtual bool ReportsBadFields() const { return true; }

    // Once, before the first record; throws EUnreadableTable for a table
    // the command cannot work on.
    virtual void Header(TTableRun& run) = 0;
    virtual void Record(TTableRun& run, const TClassifiedRecord& record) = 0;
    // After the last record, before the summary.
    virtual void Finish(TTableRun&) {}
    virtual TCounts Counts(const TTableRun& run) const = 0;
};

// Runs a table command: the table from the one FILE operand or standard
// input, then the record loop over it. The exit status.
int RunTableCommand(const TInvocation& invocation, TTableCommand& command);

// The fields annotate adds at the end of each record, in this order, and
// apply takes away again. Tables annotated before NeedLevelRead was added
// have the first five.
inline constexpr std::array<std::string_view, 6> AddedColumns{
    "NeedKind", "NeedLowMeaning", "NeedLow", "NeedHighMeaning", "NeedHigh", "NeedLevelRead"};
inline constexpr size_t AddedKind = 0;
inline constexpr size_t AddedLowMeaning = 1;
inline constexpr size_t AddedLow = 2; // the low half, unsigned decimal
inline constexpr size_t AddedHighMeaning = 3;
inline constexpr size_t AddedHigh = 4;      // the high half
inline constexpr size_t AddedLevelRead = 5; // the NeedLevel as annotate read it

} // namespace cli
