// needlevel as the tables page runs it, in a Web Worker: each run is one
// command line, its output and messages written to files of the worker's
// own file system, where the page reads them as the bytes they are.
#include "cli/Encoding.h"
#include "cli/Io.h"
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/NeedLevelTool.h"
#include "cli/Options.h"
#include "cli/Rules.h"
#include "cli/Streams.h"
#include "cli/Table.h"
#include "cli/TableCommand.h"
#include "core/Conversions.h"
#include "core/NeedLevel.h"
#include "core/VisibleText.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// The pieces of a block of texts each ended by a NUL, as an argv's are.
std::vector<std::string> Pieces(std::string_view block) {
    std::vector<std::string> pieces;
    while (!block.empty()) {
        const size_t end = block.find('\0');
        pieces.emplace_back(block.substr(0, end));
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    return pieces;
}

// The whole text as a number of the type, or false.
template <typename T> bool Number(std::string_view text, T& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

bool Redirect(const std::string& path, int descriptor) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) {
        return false;
    }
    const bool moved = dup2(file, descriptor) == descriptor;
    close(file);
    return moved;
}

// The language the page is shown in, for needlevel's messages: gettext's
// LANGUAGE outranks what the browser's first language made LANG.
void UseLanguage(const std::string& language) {
    setenv("LANGUAGE", language.c_str(), 1);
    cli::UseUserLanguage();
}

std::string_view FormatName(cli::TTableFormat format) {
    switch (format) {
    case cli::TTableFormat::MySql:
        return "mysql";
    case cli::TTableFormat::PostgreSql:
        return "postgresql";
    case cli::TTableFormat::Csv:
        break;
    }
    return "csv";
}

// As --encoding names it, so that the page finds its own choice for it.
std::string_view EncodingOptionName(cli::TTextEncoding encoding) {
    for (const cli::TEncodingName& name : cli::EncodingNames) {
        if (name.Choice == cli::ChoiceOf(encoding)) {
            return name.Names[0];
        }
    }
    return {};
}

std::string DelimiterName(char delimiter) {
    return delimiter == '\t' ? "tab" : std::string(1, delimiter);
}

std::string_view HeaderKind(const cli::TTableOptions& options) {
    return !options.Columns.empty() ? "columns" : options.Header ? "yes" : "no";
}

std::string Column(const cli::TTableReader& reader, size_t index) {
    return std::to_string(index + 1) + '\t' + reader.ColumnName(index);
}

// What the reader decided once past the header, one "NAME\tVALUE" a line;
// a column as its number and its name as messages show it.
void Describe(const cli::TTableReader& reader, std::ostream& out) {
    const cli::TTableOptions& options = reader.Options();
    out << "format\t" << FormatName(options.Format) << "\ndelimiter\t"
        << DelimiterName(reader.Delimiter()) << "\nencoding\t"
        << EncodingOptionName(reader.Encoding()) << "\nmark\t" << (reader.HadMark() ? "yes" : "no")
        << "\nguessed\t" << (reader.EncodingGuessed() ? "yes" : "no") << "\nheader\t"
        << HeaderKind(options) << "\nneed\t" << Column(reader, reader.NeedColumn()) << "\nlevel\t"
        << Column(reader, reader.LevelColumn()) << '\n';
    if (options.KeyColumn) {
        if (const auto key = reader.FindColumn(*options.KeyColumn)) {
            out << "key\t" << Column(reader, *key) << '\n';
        }
    }
}

// Reads the table as the command would, up to its header, and describes
// what was decided; false when it cannot be read so, which the command's
// own run reports.
bool DescribeTable(const std::vector<std::string>& args, const std::string& outputPath) {
    if (args.empty()) {
        return false;
    }
    auto parsed = cli::ParseArguments(args[0], std::span<const std::string>(args).subspan(1));
    auto* settings = std::get_if<cli::TSettings>(&parsed);
    if (!settings || settings->Operands.size() != 1) {
        return false;
    }
    cli::TTableOptions options = settings->Table;
    options.FileName = settings->Operands[0];
    int error = 0;
    const int descriptor = cli::OpenForReading(options.FileName, error);
    if (descriptor < 0) {
        return false;
    }
    bool described = false;
    try {
        cli::TInput input(descriptor);
        const cli::TTableReader reader(options, input);
        std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
        Describe(reader, out);
        described = bool(out.flush());
    } catch (const cli::EUnreadableTable&) {
    }
    cli::Close(descriptor);
    return described;
}

// Each record as the records view shows it, one line of tab-separated
// UTF-8 fields: its line, its key, Need, NeedLevel, the number of the kinds
// that fit it, its low and high half, and what was found wrong with it.
// The halves are there for a record set can change, which an edit by hand
// begins with even where no kind gives them a meaning. The texts of the
// kinds (their names and each half's meaning) go to kinds, a line for each
// set of kinds the first time a record has it, numbered from 0: written on
// every record's line, they made the lines of a big table several times
// longer than the table, and the records view keeps them all. Every field
// is shown as the window shows outside text, so that no tab or line break
// of the table ends a field or a line.
class TRecordLines : public cli::TTableCommand {
    using TClassifiedRecord = cli::TClassifiedRecord;

public:
    TRecordLines(std::ostream& lines, std::ostream& kinds) : lines_(lines), kinds_(kinds) {}

    // The loop's findings go to the run's output, which the run is given
    // as reported_: each is then put on its record's line.
    cli::TRecordOutput::TMode Mode(const cli::TSettings&) const override {
        return cli::TRecordOutput::TMode::Findings;
    }
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::Report; }

    std::ostream& Reported() { return reported_; }

    void Header(cli::TTableRun& run) override {
        const std::optional<std::string>& key = run.Reader.Options().KeyColumn;
        keyColumn_ = key ? run.Reader.FindColumn(*key) : std::nullopt;
    }

    void Record(cli::TTableRun& run, const TClassifiedRecord& classified) override {
        using TClass = TClassifiedRecord::TClass;
        const cli::TTableReader& reader = run.Reader;
        const cli::TRecord& record = classified.Record;
        const bool readable =
            classified.Class == TClass::Kinds || classified.Class == TClass::OtherCode;
        const cli::TRequirement& requirement = classified.Requirement;
        Field(std::to_string(record.Line));
        Field(KeyText(reader, record));
        Field(readable ? std::to_string(requirement.Need)
                       : FieldText(reader, record, reader.NeedColumn()));
        Field(readable ? std::to_string(requirement.Level)
                       : FieldText(reader, record, reader.LevelColumn()));
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        const uint32_t fitting = readable && !classified.ExpectedFields
                                     ? cli::FittingKinds(requirement.Need, halves)
                                     : 0;
        Field(fitting != 0 ? std::to_string(KindsNumber(fitting)) : std::string());
        Field(readable ? std::to_string(halves.low) : std::string());
        Field(readable ? std::to_string(halves.high) : std::string());
        if (fitting == 0 && classified.Class == TClass::Kinds && !classified.ExpectedFields) {
            // As annotate reports it.
            run.Findings.Report(record, cli::NoKindFinding(core::IntToStr(requirement.Need),
                                                           core::IntToStr(requirement.Level)));
        }
        lines_ << core::VisibleText(TakeFindings(reader.Place(&record, record.Line))) << '\n';
    }

    // A record left unfinished at the end of the table reaches no Record:
    // its finding still gets a line, at the line the finding names.
    void Finish(cli::TTableRun& run) override {
        std::string left = TakeFindings({});
        if (left.empty()) {
            return;
        }
        const std::string file = run.Reader.Place(nullptr, 0); // "FILE: "
        const std::string before = file.substr(0, file.size() - 2) + ':';
        std::string line;
        const size_t end = left.find(": ", before.size());
        if (left.starts_with(before) && end != std::string::npos) {
            line = left.substr(before.size(), end - before.size());
            left.erase(0, end + 2);
        }
        lines_ << core::VisibleText(line) << std::string(7, '\t') << core::VisibleText(left)
               << '\n';
    }

    cli::TCounts Counts(const cli::TTableRun&) const override { return {}; }

private:
    void Field(std::string_view text) { lines_ << core::VisibleText(text) << '\t'; }

    // What the loop and this command reported of the record, each without
    // the place every finding begins with; several joined by "; ".
    std::string TakeFindings(std::string_view place) {
        if (reported_.tellp() <= 0) {
            return {}; // most records, with nothing to report
        }
        const std::string reported = reported_.str();
        std::string found;
        for (std::string_view rest = reported; !rest.empty();) {
            const size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view finding = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (!place.empty() && finding.starts_with(place)) {
                finding.remove_prefix(place.size());
            }
            found += found.empty() ? "" : "; ";
            found += finding;
        }
        reported_.str({});
        return found;
    }

    // The key as messages name the record by it.
    std::string KeyText(const cli::TTableReader& reader, const cli::TRecord& record) const {
        return keyColumn_ ? FieldText(reader, record, *keyColumn_) : std::string();
    }

    static std::string FieldText(const cli::TTableReader& reader, const cli::TRecord& record,
                                 size_t column) {
        if (column >= record.Fields.size()) {
            return {};
        }
        const cli::TFieldText field = reader.Field(record, column);
        return field.Kind == cli::TFieldText::TKind::Text   ? field.Text
               : field.Kind == cli::TFieldText::TKind::Null ? "NULL"
                                                            : "?";
    }

    // The kinds' line: their name, the low half's meaning, the high half's.
    size_t KindsNumber(uint32_t fitting) {
        return numbers_.Get(fitting, [this](uint32_t kinds) {
            const cli::TKindTexts texts = cli::KindTexts(kinds);
            kinds_ << core::VisibleText(texts.Kind) << '\t' << core::VisibleText(texts.Low) << '\t'
                   << core::VisibleText(texts.High) << '\n';
            return kindsWritten_++;
        });
    }

    std::ostream& lines_;
    std::ostream& kinds_;
    std::ostringstream reported_;
    std::optional<size_t> keyColumn_;
    cli::TByKindSet<size_t> numbers_;
    size_t kindsWritten_ = 0;
};

// The records of the table a command line names, and their kinds, as
// TRecordLines writes them; needlevel's status, its messages to err.
int WriteRecordLines(const std::vector<std::string>& args, std::ostream& lines, std::ostream& kinds,
                     std::ostream& err) {
    if (args.empty()) {
        return 2;
    }
    auto parsed = cli::ParseArguments(args[0], std::span<const std::string>(args).subspan(1));
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return cli::Misuse(err, *problem);
    }
    const auto& settings = std::get<cli::TSettings>(parsed);
    TRecordLines command(lines, kinds);
    cli::TInput in(0);
    const cli::TInvocation invocation{args[0], settings, in, command.Reported(), err};
    const int status = cli::RunTableCommand(invocation, command);
    lines.flush();
    kinds.flush();
    err.flush();
    return lines && kinds && err ? status : 2;
}

// The half a hand edit sets, as a rule would take it: its number to the
// output, or the reason a rule would be refused with to the messages.
int WriteHalf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        return 2;
    }
    const auto parsed = cli::ParseHalf(args[0], args[1]);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        err << *reason;
        err.flush();
        return err ? 1 : 2;
    }
    out << std::get<uint16_t>(parsed);
    out.flush();
    return out ? 0 : 2;
}

// What a record of a Need gets from halves set by hand, as the records view
// shows it: "NEEDLEVEL\tKINDS\tLOW MEANING\tHIGH MEANING", the kinds' texts
// empty where none fits. The halves are numbers WriteHalf gave.
int WriteEditedLevel(const std::vector<std::string>& args, std::ostream& out) {
    int32_t need = 0;
    uint16_t low = 0;
    uint16_t high = 0;
    if (args.size() != 3 || !Number(args[0], need) || !Number(args[1], low) ||
        !Number(args[2], high)) {
        return 2;
    }
    const cli::TKindTexts texts = cli::KindTexts(cli::FittingKinds(need, {low, high}));
    out << core::PackNeedLevel(low, high) << '\t' << core::VisibleText(texts.Kind) << '\t'
        << core::VisibleText(texts.Low) << '\t' << core::VisibleText(texts.High);
    out.flush();
    return out ? 0 : 2;
}

// The frame of every entry point: the block's pieces (2 unless there are
// at least least of them), the messages in the language the third names,
// and run's status, or 2 when anything at all went wrong: nothing escapes
// to the worker's script.
template <class TRun> int Entry(const char* block, size_t size, size_t least, TRun run) {
    try {
        std::vector<std::string> args = Pieces({block, size});
        if (args.size() < least) {
            return 2;
        }
        UseLanguage(args[2]);
        return run(args);
    } catch (...) {
        return 2;
    }
}

} // namespace

// The block holds the output's path, the messages' path, the language of
// the messages and then needlevel's arguments. Returns needlevel's status,
// or 2 when the files could not be made or anything at all went wrong.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelRunToFiles(const char* block, size_t size) {
    return Entry(block, size, 3, [](std::vector<std::string>& args) {
        if (!Redirect(args[0], 1) || !Redirect(args[1], 2)) {
            return 2;
        }
        args.erase(args.begin(), args.begin() + 3);
        return cli::RunNeedLevelOnStandardStreams(args);
    });
}

// The same block; writes to the output's file what the table reader
// decided for the command line (its format, delimiter, encoding, header and
// columns) instead of running it. 0 when it did, 2 when the table cannot be
// read so.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelDescribeToFile(const char* block, size_t size) {
    return Entry(block, size, 3, [](std::vector<std::string>& args) {
        const std::string output = args[0];
        args.erase(args.begin(), args.begin() + 3);
        return DescribeTable(args, output) ? 0 : 2;
    });
}

// The same block, needlevel's arguments after a path for the kinds' texts;
// writes to the output's file a line for each record of the table, as the
// records view shows it, to the kinds' file the texts of their kinds
// (TRecordLines), and needlevel's messages to the messages' file.
// needlevel's status, or 2.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelRecordsToFiles(const char* block, size_t size) {
    return Entry(block, size, 4, [](std::vector<std::string>& args) {
        std::ofstream lines(args[0], std::ios::binary | std::ios::trunc);
        std::ofstream err(args[1], std::ios::binary | std::ios::trunc);
        std::ofstream kinds(args[3], std::ios::binary | std::ios::trunc);
        return WriteRecordLines({args.begin() + 4, args.end()}, lines, kinds, err);
    });
}

// The same block, its arguments a half's name ("low" or "high") and the text
// typed for it; 0 and the number in the output's file when a rule could set
// the half to it, 1 and the reason when not, 2 when anything went wrong.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelHalfToFiles(const char* block, size_t size) {
    return Entry(block, size, 3, [](std::vector<std::string>& args) {
        std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
        std::ofstream err(args[1], std::ios::binary | std::ios::trunc);
        return WriteHalf({args.begin() + 3, args.end()}, out, err);
    });
}

// The same block, its arguments a record's Need and the low and high half
// an edit by hand sets; WriteEditedLevel's line in the output's file, 0, or
// 2 when anything went wrong.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelEditedToFile(const char* block, size_t size) {
    return Entry(block, size, 3, [](std::vector<std::string>& args) {
        std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
        return WriteEditedLevel({args.begin() + 3, args.end()}, out);
    });
}
