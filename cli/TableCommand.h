#pragma once

#include "cli/Command.h"
#include "cli/Kinds.h"
#include "cli/Output.h"
#include "cli/Table.h"
#include "core/Calculator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // A constructor, so that each member starts as it says below: gcc clears
    // an aggregate of this size whole first, a slow store at every record.
    explicit TClassifiedRecord(const TRecord& record) : Record(record) {}

    const TRecord& Record;
    TClass Class = TClass::Unreadable;
    std::string Finding{};
    // With another number of fields than the header (or, without one, the
    // first record): that number.
    std::optional<size_t> ExpectedFields{};
    TRequirement Requirement{};        // OtherCode and Kinds
    const TCodeKinds* Code = &NoKinds; // the kinds of its Need, none but for Kinds
    // The NeedLevel field's bytes where they are its number as it is written
    // afresh, as nearly every record's are: copied, not written again. Else empty.
    std::string_view LevelText{};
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

// The value of a text of decimal digits alone, few enough (at most 18) that
// no bound is passed, or -1 where a byte is no digit. Read here without a
// library call: every record's numbers come this way.
inline int64_t DigitsValue(std::string_view digits) {
    int64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9) {
            return -1;
        }
        value = value * 10 + digit;
    }
    return value;
}

// How annotate writes the fields it adds: the one layout its output has, and
// the bytes apply compares a record's added fields with to find it left as
// annotate wrote it.

// How a table writes an ASCII character: as its byte, or as a UTF-16 unit in
// either byte order.
enum class TAsciiForm { Byte, Utf16Little, Utf16Big };

template <TAsciiForm Form> constexpr size_t UnitSize = Form == TAsciiForm::Byte ? 1 : 2;

template <TAsciiForm Form> char* PutChar(char* out, char c) {
    if constexpr (Form == TAsciiForm::Byte) {
        *out = c;
    } else {
        constexpr size_t Low = Form == TAsciiForm::Utf16Little ? 0 : 1; // a unit's low byte
        out[Low] = c;
        out[1 - Low] = '\0';
    }
    return out + UnitSize<Form>;
}

// Up to 16 bytes copied in two moves that may overlap, where a call to copy
// them would cost more than the bytes: the number of a field's digits.
inline char* PutShort(char* out, std::string_view bytes) {
    const size_t size = bytes.size();
    const char* const from = bytes.data();
    const auto move = [&]<typename TWord>(TWord) {
        TWord first;
        TWord last;
        std::memcpy(&first, from, sizeof first);
        std::memcpy(&last, from + size - sizeof last, sizeof last);
        std::memcpy(out, &first, sizeof first);
        std::memcpy(out + size - sizeof last, &last, sizeof last);
    };
    if (size >= 8) {
        move(uint64_t{});
    } else if (size >= 4) {
        move(uint32_t{});
    } else if (size > 0) {
        out[0] = from[0];
        out[size / 2] = from[size / 2];
        out[size - 1] = from[size - 1];
    }
    return out + size;
}

template <TAsciiForm Form> inline char* PutAscii(char* out, std::string_view ascii) {
    if constexpr (Form == TAsciiForm::Byte) {
        return ascii.size() <= 16 ? PutShort(out, ascii)
                                  : std::copy(ascii.begin(), ascii.end(), out);
    } else {
        for (const char c : ascii) {
            out = PutChar<Form>(out, c);
        }
        return out;
    }
}

// The room a number field takes at most, in units: the delimiter and
// "-2147483648".
inline constexpr size_t NumberFieldLength = 12;

// How many decimal digits the number has, without a loop: a loop would guess
// wrong wherever the numbers' lengths vary from one field to the next. The
// bits give the digits within one, which the power of ten decides. The
// powers are static: a local table is copied onto the stack at every call.
inline size_t DigitCount(uint32_t value) {
    static constexpr std::array<uint32_t, 10> Powers{
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const auto low = static_cast<size_t>(std::bit_width(value | 1u) * 1233 >> 12); // log10(2)
    return low + 1 - ((value | 1u) < Powers[low] ? 1 : 0);
}

// "00" to "99", for two digits a division.
inline constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// A number field with its delimiter, written digit by digit where it goes:
// a call to copy a few bytes costs more than the digits.
template <TAsciiForm Form> inline char* PutNumberField(char* out, char delimiter, int32_t value) {
    constexpr size_t Unit = UnitSize<Form>;
    out = PutChar<Form>(out, delimiter);
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        out = PutChar<Form>(out, '-');
        magnitude = 0u - magnitude;
    }
    char* const end = out + DigitCount(magnitude) * Unit;
    char* at = end;
    while (magnitude >= 10) {
        const size_t pair = 2 * (magnitude % 100);
        magnitude /= 100;
        at -= 2 * Unit;
        PutChar<Form>(at, DigitPairs[pair]);
        PutChar<Form>(at + Unit, DigitPairs[pair + 1]);
    }
    if (at != out) {
        PutChar<Form>(out, static_cast<char>('0' + magnitude));
    }
    return end;
}

// A half of NeedLevel, five digits at most, with its delimiter. In bytes the
// field is made in a word and written in one move, without a branch on the
// number of digits: that move writes 8 bytes from the delimiter on, within
// the room of a number field (NumberFieldLength), and what follows the field
// is written over the bytes past it.
template <TAsciiForm Form> inline char* PutHalfField(char* out, char delimiter, uint16_t value) {
    if constexpr (Form != TAsciiForm::Byte || std::endian::native != std::endian::little) {
        return PutNumberField<Form>(out, delimiter, value);
    } else {
        // The value over 10000 in 32.32 fixed point, each next pair of digits
        // a multiply of what is below the point: exact for every 16-bit value.
        constexpr uint64_t Fraction = 0xFFFFFFFFu;
        const uint64_t scaled = value * uint64_t{429497}; // 2^32 / 10000, rounded up
        const uint64_t hundreds = (scaled & Fraction) * 100;
        const uint64_t ones = (hundreds & Fraction) * 100;
        uint16_t middle = 0; // the second and third digit, then the last two
        uint16_t last = 0;
        std::memcpy(&middle, DigitPairs.data() + 2 * (hundreds >> 32), sizeof middle);
        std::memcpy(&last, DigitPairs.data() + 2 * (ones >> 32), sizeof last);
        constexpr size_t Digits = 5;
        const size_t count = DigitCount(value);
        const uint64_t digits =
            ('0' + (scaled >> 32)) | uint64_t{middle} << 8 | uint64_t{last} << 24;
        const uint64_t word =
            (digits >> 8 * (Digits - count)) << 8 | static_cast<unsigned char>(delimiter);
        std::memcpy(out, &word, sizeof word);
        return out + 1 + count;
    }
}

// The text fields annotate adds for a set of kinds that fits a record, each
// with its delimiter before it: the kind's and the low half's meaning, then
// the high half's.
struct TAddedMeaning {
    std::string KindAndLow;
    std::string High;
};

// What annotate adds to a record: the meaning of the kinds that fit it, or,
// where none does, no meaning; its halves; and its NeedLevel as read.
struct TAddedValues {
    const TAddedMeaning* Meaning;
    core::TNeedLevelHalves Halves;
    int32_t Level;
    std::string_view LevelDigits; // the NeedLevel's own digits, or empty to write the number
};

// The fields annotate adds, written from out on: the meanings as given, in
// the form they are to be written in; emptyMeaning every field but the
// NeedLevel read, empty. The room that takes at most is AddedRoom's.
template <TAsciiForm Form>
char* PutAddedFields(char* out, char delimiter, const TAddedValues& added,
                     std::string_view emptyMeaning) {
    if (added.Meaning) {
        const TAddedMeaning& meaning = *added.Meaning;
        out = std::copy(meaning.KindAndLow.begin(), meaning.KindAndLow.end(), out);
        out = PutHalfField<Form>(out, delimiter, added.Halves.low);
        out = std::copy(meaning.High.begin(), meaning.High.end(), out);
        out = PutHalfField<Form>(out, delimiter, added.Halves.high);
    } else {
        out = std::copy(emptyMeaning.begin(), emptyMeaning.end(), out);
    }
    if (added.LevelDigits.empty()) {
        return PutNumberField<Form>(out, delimiter, added.Level);
    }
    out = PutChar<Form>(out, delimiter);
    return PutAscii<Form>(out, added.LevelDigits);
}

template <TAsciiForm Form>
size_t AddedRoom(const TAddedValues& added, std::string_view emptyMeaning) {
    constexpr size_t Unit = UnitSize<Form>;
    const size_t meaning = added.Meaning
                               ? added.Meaning->KindAndLow.size() + added.Meaning->High.size() +
                                     2 * Unit * NumberFieldLength
                               : emptyMeaning.size();
    return meaning + Unit * (1 + std::max(added.LevelDigits.size(), NumberFieldLength));
}

// An added text field as annotate writes it, with its delimiter before it,
// in the reader's form: MySQL's and PostgreSQL's text formats write a field
// without a value as NULL, which LOAD DATA and COPY take into a column of
// any type.
std::string AddedTextField(TTableReader& reader, std::string_view text);
// The meaning fields of a set of kinds (FittingKinds), in the reader's form.
TAddedMeaning AddedMeaningOf(TTableReader& reader, uint32_t fitting);

} // namespace cli
