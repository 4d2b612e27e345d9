#include "cli/TableCommand.h"

#include "cli/Files.h"
#include "cli/Io.h"
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/Streams.h"
#include "core/Calculator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>

namespace cli {

namespace {

using TClass = TClassifiedRecord::TClass;

bool IsPlainDecimal(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What PlainDecimal gives for a text that is no plain decimal of 32 bits.
constexpr int64_t NotPlain = INT64_MIN;

// Up to eight digits read at once, from the eight bytes at digits: the
// bytes past them are shifted out and '0's shifted in before them, so
// that all eight are digits exactly when the field's are. NotPlain where one
// is not a digit.
int64_t EightDigits(const char* digits, size_t count) {
    constexpr uint64_t Zeros = 0x3030303030303030u; // "00000000", the first byte lowest
    uint64_t bytes = 0;
    std::memcpy(&bytes, digits, sizeof bytes);
    const auto shift = static_cast<unsigned>(8 * (8 - count));
    if (shift != 0) {
        bytes = bytes << shift | Zeros >> (64 - shift);
    }
    // A digit is 0x30 to 0x39: its high half 3, and its low one no carry past 9.
    const bool digitsOnly =
        (bytes & 0xF0F0F0F0F0F0F0F0u) == Zeros &&
        (((bytes & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) == 0;
    if (!digitsOnly) {
        return NotPlain;
    }
    // Pairs of digits, then fours, then all eight, each step one multiply.
    uint64_t value = bytes - Zeros;
    value = value * 10 + (value >> 8);
    constexpr uint64_t Pairs = 0x000000FF000000FFu;
    value = ((value & Pairs) * (100 + (uint64_t{1000000} << 32)) +
             ((value >> 16) & Pairs) * (1 + (uint64_t{10000} << 32))) >>
            32;
    return static_cast<int64_t>(value & 0xFFFFFFFFu);
}

// PlainDecimal for the fields it does not read eight digits at once.
int64_t PlainDecimalByDigit(std::string_view digits, bool negative) {
    if (digits.empty()) {
        return NotPlain;
    }
    // Nine digits never reach the bound, and nearly every field has fewer.
    constexpr size_t Safe = 9;
    if (digits.size() <= Safe) {
        const int64_t magnitude = DigitsValue(digits);
        return magnitude < 0 ? NotPlain : negative ? -magnitude : magnitude;
    }
    // The magnitude of the most negative value, past which no digit may go.
    constexpr int64_t Bound = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9) {
            return NotPlain;
        }
        magnitude = magnitude * 10 + digit;
        if (magnitude > Bound) {
            return NotPlain;
        }
    }
    if (magnitude == Bound && !negative) {
        return NotPlain;
    }
    return negative ? -magnitude : magnitude;
}

// A plain decimal that fits in 32 bits, read in one pass over its digits;
// NotPlain for any other text. Not an optional, nor a value through a
// reference: gcc writes either to memory in parts and reads it back whole,
// a stall on every field. A field of the record's text, whose bytes after
// it let eight be read at once where there are so many. Small enough to be
// inlined where every record reads two: the rest is a call.
inline int64_t PlainDecimal(std::string_view text, std::string_view record = {}) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.size() - 1 < 2) { // one digit or two, as nearly every Need is
        const auto first = static_cast<unsigned char>(digits.front() - '0');
        const auto last = static_cast<unsigned char>(digits.back() - '0');
        if (first > 9 || last > 9) {
            return NotPlain;
        }
        const int64_t magnitude = digits.size() == 1 ? first : first * 10 + last;
        return negative ? -magnitude : magnitude;
    }
    if constexpr (std::endian::native == std::endian::little) {
        const bool eightReadable =
            !record.empty() &&
            std::less_equal<>()(digits.data() + 8, record.data() + record.size());
        if (!digits.empty() && digits.size() <= 8 && eightReadable) {
            const int64_t magnitude = EightDigits(digits.data(), digits.size());
            return negative && magnitude != NotPlain ? -magnitude : magnitude;
        }
    }
    return PlainDecimalByDigit(digits, negative);
}

// What is wrong with a number the calculator reads but a database may not.
std::string FormProblem(std::string_view text) {
    const std::string shown = core::VisibleText(text);
    const std::string_view trimmed =
        text.substr(std::min(text.find_first_not_of(' '), text.size()));
    const std::string_view unsigned_ =
        trimmed.starts_with('-') || trimmed.starts_with('+') ? trimmed.substr(1) : trimmed;
    if (unsigned_.starts_with('$') || unsigned_.starts_with('x') || unsigned_.starts_with('X') ||
        unsigned_.starts_with("0x") || unsigned_.starts_with("0X")) {
        return Format(_("'{0}' is hexadecimal: a database reads it as 0"), {shown});
    }
    if (text.starts_with(' ') || text.ends_with(' ')) {
        return Format(_("'{0}' has blanks around the number: a database may read it otherwise"),
                      {shown});
    }
    return Format(_("'{0}' has a plus sign: a database may read it otherwise"), {shown});
}

// How one of a record's integer fields reads: a number, NULL, or the
// finding that says why it is neither, its column named.
struct TIntegerField {
    TClass Class = TClass::BadField; // BadField, Null, or Kinds for a number
    int32_t Value = 0;
    std::string Problem;
};

TIntegerField ReadIntegerField(const TTableReader& reader, const TRecord& record, size_t column) {
    if (column >= record.Fields.size()) {
        return {TClass::BadField, 0, Format(_("has no {0} field"), {reader.ColumnName(column)})};
    }
    // Most fields are plain digits, which read the same in every encoding and quoting.
    if (const int64_t value = PlainDecimal(record.Raw(column)); value != NotPlain) {
        return {TClass::Kinds, static_cast<int32_t>(value), {}};
    }
    const TFieldText field = reader.Field(record, column);
    if (field.Kind == TFieldText::TKind::Null) {
        return {TClass::Null, 0, {}};
    }
    const std::string& text = field.Text;
    // mariadb --batch writes NULL so; in an integer column it is no text.
    if (reader.Options().Format == TTableFormat::MySql && text == "NULL" && !reader.Quoting()) {
        return {TClass::Null, 0, {}};
    }
    const std::string name = reader.ColumnName(column);
    if (text.empty()) {
        return {TClass::BadField, 0,
                Format(_("{0} is empty: a database stores 0 or NULL for it"), {name})};
    }
    if (const int64_t value = PlainDecimal(text); value != NotPlain) {
        return {TClass::Kinds, static_cast<int32_t>(value), {}};
    }
    if (!IsPlainDecimal(text) && core::TryStrToInt(text)) {
        return {TClass::BadField, 0, name + ": " + FormProblem(text)};
    }
    return {TClass::BadField, 0,
            name + ": " + core::EConvertError::MessageFor(core::VisibleText(text))};
}

// A plain decimal's text where it is its number as written afresh: no leading
// zero, no "-0". Else empty.
std::string_view AsWritten(std::string_view plain) {
    const bool leadingZero = plain[plain[0] == '-' ? 1 : 0] == '0';
    return !leadingZero || plain == "0" ? plain : std::string_view();
}

void SetRequirement(TClassifiedRecord& record, int32_t need, int32_t level) {
    record.Requirement = {need, level};
    record.Code = &CodeKinds(need);
    record.Class = record.Code->Kinds.empty() ? TClass::OtherCode : TClass::Kinds;
}

// Need and NeedLevel of a record that can be read as text.
void ClassifyRequirement(const TTableReader& reader, TClassifiedRecord& record) {
    // Most records have both as plain digits, read as they are.
    const size_t fields = record.Record.Fields.size();
    if (reader.NeedColumn() < fields && reader.LevelColumn() < fields) {
        const std::string_view text = record.Record.Text;
        const int64_t need = PlainDecimal(record.Record.Raw(reader.NeedColumn()), text);
        const int64_t level = need != NotPlain
                                  ? PlainDecimal(record.Record.Raw(reader.LevelColumn()), text)
                                  : NotPlain;
        if (level != NotPlain) {
            SetRequirement(record, static_cast<int32_t>(need), static_cast<int32_t>(level));
            record.LevelText = AsWritten(record.Record.Raw(reader.LevelColumn()));
            return;
        }
    }
    const TIntegerField need = ReadIntegerField(reader, record.Record, reader.NeedColumn());
    const TIntegerField level = ReadIntegerField(reader, record.Record, reader.LevelColumn());
    for (const TIntegerField* field : {&need, &level}) {
        if (field->Class == TClass::BadField) {
            record.Class = TClass::BadField;
            record.Finding = field->Problem;
            return;
        }
    }
    if (need.Class == TClass::Null || level.Class == TClass::Null) {
        record.Class = TClass::Null;
        return;
    }
    SetRequirement(record, need.Value, level.Value);
}

// Sorts each record into its class, once, for the loop and the command.
class TClassifier {
public:
    explicit TClassifier(TTableReader& reader) : reader_(reader) {
        // Without a header or --columns, the first record says how many fields
        // a record has.
        if (!reader.Header().empty()) { // a header row, or --columns
            fieldCount_ = reader.Header().size();
        }
    }

    TClassifiedRecord Classify(const TRecord& record) {
        TClassifiedRecord classified(record);
        if (std::optional<std::string> problem = reader_.Problem(record)) {
            classified.Class = TClass::Unreadable;
            classified.Finding = *std::move(problem);
            return classified;
        }
        if (!fieldCount_) {
            fieldCount_ = record.Fields.size();
        } else if (record.Fields.size() != *fieldCount_) {
            classified.ExpectedFields = fieldCount_;
        }
        ClassifyRequirement(reader_, classified);
        return classified;
    }

private:
    TTableReader& reader_;
    std::optional<size_t> fieldCount_;
};

// Reports what the command leaves to the loop; false when the record is to
// go no further than being passed on.
bool ReportForCommand(TTableRun& run, const TTableCommand& command,
                      const TClassifiedRecord& classified) {
    using TCountRule = TTableCommand::TFieldCountRule;
    const TRecord& record = classified.Record;
    if (classified.Class == TClass::Unreadable) {
        run.Findings.Report(record, classified.Finding, record.OpenQuoteLine);
        return !record.Unfinished(); // a field added there would be no field of its own
    }
    const TCountRule rule = command.FieldCountRule();
    bool missingFieldTold = false;
    if (classified.ExpectedFields && rule != TCountRule::Ignore) {
        const TTableReader& reader = run.Reader;
        const char* const expected = reader.Options().Header ? _("has {0} fields, the header {1}")
                                     : !reader.Header().empty()
                                         ? _("has {0} fields, --columns names {1}")
                                         : _("has {0} fields, the first record {1}");
        run.Findings.Report(record, Format(expected, {std::to_string(record.Fields.size()),
                                                      std::to_string(*classified.ExpectedFields)}));
        if (rule == TCountRule::ReportAndPass) {
            return false; // its fields cannot be told apart: which is NeedLevel?
        }
        missingFieldTold =
            record.Fields.size() <= std::max(reader.NeedColumn(), reader.LevelColumn());
    }
    if (classified.Class == TClass::BadField && command.ReportsBadFields() && !missingFieldTold) {
        run.Findings.Report(record, classified.Finding);
    }
    return true;
}

int RunRecords(TTableRun& run, TTableCommand& command) {
    TTableReader& reader = run.Reader;
    run.Output.Begin();
    command.Header(run);
    TClassifier classifier(reader);
    size_t read = 0;
    TRecord record;
    while (run.Output.Good() && reader.Next(record)) {
        if (record.Blank()) {
            run.Output.Pass(record); // no record, as in every CSV reader
            continue;
        }
        ++read;
        const TClassifiedRecord classified = classifier.Classify(record);
        ++run.Classes[static_cast<size_t>(classified.Class)];
        if (ReportForCommand(run, command, classified)) {
            command.Record(run, classified);
        } else {
            run.Output.Pass(record);
        }
    }
    const int written = run.Output.Finish(run.Err);
    command.Finish(run);
    TCounts counts{{N_("records read"), read}};
    for (const auto& count : command.Counts(run)) {
        counts.push_back(count);
    }
    std::ostream& err = run.Err;
    err << reader.Place(nullptr, 0);
    for (const auto& [name, count] : counts) {
        // TRANSLATORS: a count of the summary line and what comes before the next.
        err << Format(_("{0}: {1}, "), {_(name), std::to_string(count)});
    }
    if (reader.Escaping()) {
        err << Format(_("{0}: {1}, "), {"NULL", std::to_string(run.Counted(TClass::Null))});
    }
    err << Format(_("findings: {0}"), {std::to_string(run.Findings.Count())});
    if (reader.EncodingGuessed()) {
        err << Format(_("; read as {0}, as it is not UTF-8"), {EncodingName(reader.Encoding())});
    }
    err << '\n';
    if (written != 0) {
        return written;
    }
    return run.Findings.Count() > 0 ? 1 : 0;
}

// The table's descriptor, standard input's (0) or one opened for it, which
// is closed once.
class TOpenFile {
public:
    explicit TOpenFile(int descriptor) : descriptor_(descriptor) {}
    ~TOpenFile() { Close(); }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;

    int Descriptor() const { return descriptor_; }
    void Close() {
        if (descriptor_ > 0) {
            cli::Close(descriptor_);
            descriptor_ = -1;
        }
    }

private:
    int descriptor_;
};

bool TakesInPlace(std::string_view command) {
    const TOption* inPlace = OptionNamed("--in-place");
    return inPlace && TakesOption(*inPlace, command);
}

int RunOnTable(const TInvocation& invocation, TTableCommand& command, const TTableOptions& options,
               TInput& input) {
    try {
        TTableReader reader(options, input);
        const TRecordOutput::TMode mode = command.Mode(invocation.Settings);
        TRecordOutput output(mode, invocation.Settings, reader, invocation.Out);
        TFindings findings(reader, mode == TRecordOutput::TMode::Findings ? invocation.Out
                                                                          : invocation.Err);
        TTableRun run{invocation.Settings, reader, output, findings, invocation.Err};
        return RunRecords(run, command);
    } catch (const EUnreadableTable& error) {
        if (input.Error() != 0) {
            return 2; // the read error is what to report, and the caller does
        }
        std::string place = core::VisibleText(options.FileName);
        if (error.Line > 0) {
            place += ":" + std::to_string(error.Line);
        }
        invocation.Err << place << ": " << error.what() << '\n';
        return 2;
    }
}

// Runs the command on the table the descriptor reads, in place of the file
// where it is asked to be; never with the output into its own input.
int RunOnFile(const TInvocation& invocation, TTableCommand& command, const TTableOptions& options,
              TOpenFile& file) {
    const int descriptor = file.Descriptor();
    const std::string shown = core::VisibleText(options.FileName);
    const std::optional<std::string>& inPlace = invocation.Settings.InPlace;
    if (!inPlace && SameFile(descriptor, 1)) {
        invocation.Err << "needlevel: " << shown << ": "
                       << (TakesInPlace(invocation.Name)
                               ? _("the input file is the output file; --in-place changes a "
                                   "table itself")
                               : _("the input file is the output file"))
                       << '\n';
        return 2;
    }
    std::optional<TReplacement> replacement;
    std::optional<TOutputBuffer> buffer;
    std::optional<std::ostream> replacing;
    if (inPlace) {
        replacement.emplace(options.FileName);
        if (replacement->Error() != 0) {
            invocation.Err << "needlevel: "
                           << Format(_("cannot write a new {0}: {1}"),
                                     {shown, ErrorText(replacement->Error())})
                           << '\n';
            return 2;
        }
        buffer.emplace(replacement->Descriptor());
        replacing.emplace(&*buffer);
    }
    TInput fileInput(descriptor);
    TInput& input = descriptor == 0 ? invocation.In : fileInput;
    const TInvocation run{invocation.Name, invocation.Settings, input,
                          replacing ? *replacing : invocation.Out, invocation.Err};
    int status = RunOnTable(run, command, options, input);
    if (descriptor != 0 && input.Error() != 0) {
        invocation.Err << "needlevel: " << shown << ": "
                       << Format(_("read error: {0}"), {ErrorText(input.Error())}) << '\n';
        status = 2;
    }
    if (!replacement) {
        return status;
    }
    replacing->flush();
    if (buffer->Error() != 0) {
        invocation.Err << "needlevel: " << shown << ": "
                       << Format(_("write error: {0}; the table is as it was"),
                                 {ErrorText(buffer->Error())})
                       << '\n';
        return 2;
    }
    if (status == 2) {
        return status; // what could be read of the table is no new version of it
    }
    file.Close(); // Windows replaces no file that is open
    if (const int error = replacement->Commit(*inPlace)) {
        invocation.Err << "needlevel: "
                       << Format(_("cannot replace {0}: {1}; the table is as it was"),
                                 {shown, ErrorText(error)})
                       << '\n';
        return 2;
    }
    return status;
}

} // namespace

void TFindings::Report(const TRecord& record, std::string_view message, size_t line) {
    to_ << reader_.Place(&record, line != 0 ? line : record.Line) << message << '\n';
    ++count_;
}

std::string AddedTextField(TTableReader& reader, std::string_view text) {
    std::string field(1, reader.Delimiter());
    if (text.empty() && reader.Escaping()) {
        field += "\\N";
    } else {
        reader.AppendField(field, text);
    }
    return field;
}

TAddedMeaning AddedMeaningOf(TTableReader& reader, uint32_t fitting) {
    const TKindTexts texts = KindTexts(fitting);
    return {AddedTextField(reader, texts.Kind) + AddedTextField(reader, texts.Low),
            AddedTextField(reader, texts.High)};
}

TRecordOutput::TMode TTableCommand::Mode(const TSettings&) const {
    return TRecordOutput::TMode::Table;
}

int RunTableCommand(const TInvocation& invocation, TTableCommand& command) {
    const TSettings& settings = invocation.Settings;
    const std::vector<std::string>& operands = settings.Operands;
    if (operands.size() > 1) {
        return Misuse(invocation.Err, Format(_("{0} takes one FILE"), {invocation.Name}));
    }
    const bool standardInput = operands.empty() || operands[0] == "-";
    if (settings.InPlace && standardInput) {
        return Misuse(invocation.Err, _("--in-place needs the FILE to change"));
    }
    TTableOptions options = settings.Table;
    int descriptor = 0;
    if (!standardInput) {
        options.FileName = operands[0];
        int error = 0;
        descriptor = OpenForReading(options.FileName, error);
        if (descriptor < 0) {
            invocation.Err << "needlevel: "
                           << Format(_("cannot open {0}: {1}"),
                                     {core::VisibleText(options.FileName), ErrorText(error)})
                           << '\n';
            return 2;
        }
    }
    TOpenFile file(descriptor);
    return RunOnFile(invocation, command, options, file);
}

} // namespace cli
