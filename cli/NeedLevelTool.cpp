#include "cli/NeedLevelTool.h"

#include "cli/Io.h"
#include "cli/Kinds.h"
#include "cli/Sql.h"
#include "cli/Streams.h"
#include "cli/Table.h"
#include "cli/TableCommand.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view Usage = R"(usage: needlevel pack LOW HIGH
       needlevel split NEEDLEVEL
       needlevel explain NEED NEEDLEVEL
       needlevel kinds
       needlevel TABLE-COMMAND [OPTIONS] [FILE]
       needlevel --help | --version

pack, split and explain given no values read records from standard input,
one a line, fields separated by blanks or tabs, and write one line for each.
Input may be UTF-8 or, after a byte-order mark, UTF-16; output is UTF-8.
Values are decimal or hexadecimal ("$FFFF0002", "0x10", "x10"); "--" before
them lets a value begin with "-" ("needlevel pack -- -5 1").

Table commands read an item table exported from a database or spreadsheet
(standard input without FILE), CSV or tab-separated, and change no byte they
were not asked to change:
)";

constexpr std::string_view TableUsage = R"(
Options of the table commands:
  --delimiter D   "," ";" or "tab" (default: the one the first line uses)
  --format F      csv (RFC 4180 quoting, the default) or mysql (the text
                  format of SELECT ... INTO OUTFILE, mysqldump --tab and
                  mariadb --batch: backslash escapes, \N for NULL; fields in
                  quotes too when the delimiter is not a tab)
  --no-header     the first line is a record; columns go by number
  --need COLUMN   the Need column, a header name or a 1-based number
  --level COLUMN  the NeedLevel column, likewise
  --key COLUMN    a field each message names its record by ("Idx 431"),
                  and with --sql the column that tells records apart
  --encoding E    the table's encoding (default: a byte-order mark decides,
                  else UTF-8 when the first 4 MiB are valid UTF-8, else
                  GB18030); output is in the table's own encoding:
)";

constexpr std::string_view ChangeUsage = R"(
set and apply write the table with the changes made, or instead:
  --list          one line a change, FILE:LINE: NeedLevel OLD -> NEW (...)
  --sql TABLE     UPDATE statements for the changes, in one transaction
  --dialect D     the statements' SQL: )";

constexpr std::string_view Example = R"(
Status: 0 when every record made sense, 1 when some did not, 2 when the
table or an option cannot be used, or a read or write failed.

  $ cat items.csv
  Name,Need,NeedLevel
  "Sword, old",10,2621441
  $ needlevel annotate items.csv
  Name,Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh
  "Sword, old",10,2621441,需要职业与等级,职业(0=战 1=法 2=道),1,佩戴需要等级,40
  $ needlevel check --key Name items.csv > findings.txt
  $ needlevel set --rule 'need=10 low=0 high=40 => high=45' items.csv > new.csv
  $ needlevel annotate items.csv > edit.csv    # then edit NeedLow, NeedHigh
  $ needlevel apply edit.csv > items.csv
  $ mysql -e 'SELECT * FROM items' game | needlevel set --format mysql \
        --rule 'need=44 high=100 => high=120' --sql items --key Idx | mysql game
  $ needlevel check --format mysql --no-header --need 4 --level 5 outfile.tsv
)";

constexpr std::string_view Version = "needlevel " TESSOLVA_VERSION;

using TValues = std::vector<std::string_view>;
// A command's line of output, or the message for a value or record that
// failed. The message names a text from outside only as core::VisibleText
// shows it, so a message is short and shows what it names.
struct TResult {
    std::string Line;
    std::optional<std::string> Failure;
};
using TCommand = TResult (*)(const TValues&);

struct TCommandSpec {
    size_t ValueCount;
    TCommand Run;
};

TResult Failed(std::string message) {
    return {{}, std::move(message)};
}

// StrToInt's rules and message; the message names at most the start of the text.
std::optional<int32_t> ToInt(std::string_view text, TResult& result) {
    std::optional<int32_t> value = core::TryStrToInt(text);
    if (!value && !result.Failure) {
        result.Failure = core::EConvertError::MessageFor(core::VisibleText(text));
    }
    return value;
}

TResult Pack(const TValues& values) {
    TResult result;
    const std::optional<int32_t> low = ToInt(values[0], result);
    const std::optional<int32_t> high = ToInt(values[1], result);
    if (low && high) {
        result.Line = core::IntToStr(core::PackNeedLevel(*low, *high));
    }
    return result;
}

TResult Split(const TValues& values) {
    TResult result;
    if (const std::optional<int32_t> level = ToInt(values[0], result)) {
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(*level);
        result.Line = core::IntToStr(halves.low) + '\t' + core::IntToStr(halves.high);
    }
    return result;
}

// One tab-separated group per matching kind: its list text, then each half
// with its caption. Code "81" names two kinds, so a line may hold two groups.
TResult Explain(const TValues& values) {
    TResult result;
    const std::optional<int32_t> need = ToInt(values[0], result);
    const std::optional<int32_t> level = ToInt(values[1], result);
    if (!need || !level) {
        return result;
    }
    for (const TKindReading& reading : ReadKinds(*need, core::UnpackNeedLevel(*level))) {
        if (!result.Line.empty()) {
            result.Line += '\t';
        }
        result.Line.append(reading.ListText).append("\t" + reading.Low).append("\t" + reading.High);
    }
    if (result.Line.empty()) {
        return Failed("no requirement kind has Need " + core::VisibleText(values[0]) +
                      " with NeedLevel " + core::VisibleText(values[1]));
    }
    return result;
}

void WriteKinds(std::ostream& out) {
    out << "index\tneed\tlist\tlow\thigh\tpreset\n";
    for (size_t i = 0; i < core::RequirementKinds.size(); ++i) {
        const core::TRequirementKind& kind = core::RequirementKinds[i];
        out << i << '\t' << kind.NeedCode << '\t' << kind.ListText << '\t' << kind.LowCaption
            << '\t' << kind.HighCaption << '\t' << kind.HighPreset.value_or("") << '\n';
    }
}

const std::map<std::string_view, TCommandSpec>& Commands() {
    static const std::map<std::string_view, TCommandSpec> commands{
        {"pack", {2, Pack}},
        {"split", {1, Split}},
        {"explain", {2, Explain}},
    };
    return commands;
}

void WriteUsage(std::ostream& out) {
    out << Usage;
    for (const TTableCommand* command : TableCommands()) {
        out << "\n  " << command->Name << "\n    ";
        for (const char c : command->Summary) {
            out << c;
            if (c == '\n') {
                out << "    ";
            }
        }
        out << '\n';
    }
    out << TableUsage;
    for (const TEncodingName& encoding : EncodingNames) {
        std::string names(encoding.Names[0]);
        for (size_t i = 1; i < encoding.Names.size() && !encoding.Names[i].empty(); ++i) {
            names.append(", ").append(encoding.Names[i]);
        }
        out << "                    " << names << ": " << encoding.Description << '\n';
    }
    out << ChangeUsage << DialectNames() << "\n                  (the first by default)\n"
        << Example;
}

TValues Fields(std::string_view line) {
    TValues fields;
    size_t pos = 0;
    while (true) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) {
            return fields;
        }
        const size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        fields.emplace_back(line.substr(pos, end - pos));
        pos = end;
    }
}

// One output line per input line, so the output can be pasted beside the input.
int RunBatch(const TCommandSpec& command, TInput& input, std::ostream& out, std::ostream& err) {
    int status = 0;
    TLineReader lines(input);
    TLineReader::TLine line;
    // A failed write ends the run: nothing after it could reach the reader.
    for (size_t number = 1; out && lines.ReadLine(line); ++number) {
        const TValues fields = Fields(line.Text);
        TResult result;
        if (line.HalfCharacter) {
            result = Failed("ends in half a UTF-16 character");
        } else if (fields.size() != command.ValueCount && !fields.empty()) {
            result = Failed("expected " + std::to_string(command.ValueCount) + " values, found " +
                            std::to_string(fields.size()));
        } else if (!fields.empty()) {
            result = command.Run(fields);
        }
        out << result.Line << '\n';
        if (result.Failure) {
            err << "line " << number << ": " << *result.Failure << '\n';
            status = 1;
        }
    }
    return status;
}

int Misuse(std::ostream& err, std::string_view reason) {
    err << "needlevel: " << reason << "\n(needlevel --help tells more)\n";
    return 2;
}

std::optional<char> DelimiterNamed(std::string_view name) {
    if (name == "," || name == ";" || name == "\t") {
        return name[0];
    }
    if (SameIgnoringCase(name, "tab")) {
        return '\t';
    }
    return std::nullopt;
}

// The options every table command takes, into options; a usage error or nothing.
std::optional<std::string> SetTableOption(TTableOptions& options, const std::string& name,
                                          const std::string& value) {
    if (name == "--delimiter") {
        options.Delimiter = DelimiterNamed(value);
        if (!options.Delimiter) {
            return "--delimiter takes \",\", \";\" or \"tab\"";
        }
    } else if (name == "--encoding") {
        options.Encoding = EncodingNamed(value);
        if (!options.Encoding) {
            return "unknown encoding '" + core::VisibleText(value) + "'";
        }
    } else if (name == "--format") {
        if (SameIgnoringCase(value, "csv")) {
            options.Format = TTableFormat::Csv;
        } else if (SameIgnoringCase(value, "mysql")) {
            options.Format = TTableFormat::MySql;
        } else {
            return "--format takes csv or mysql";
        }
    } else if (name == "--need") {
        options.NeedColumn = value;
    } else if (name == "--level") {
        options.LevelColumn = value;
    } else if (name == "--key") {
        options.KeyColumn = value;
    }
    return std::nullopt;
}

bool Named(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

int RunOnTable(const TTableCommand& command, const TTableOptions& options,
               const std::vector<TCommandOption>& commandOptions, TInput& input, std::ostream& out,
               std::ostream& err) {
    try {
        TTableReader reader(options, input);
        TFindings findings(reader, command.FindingsToOutput ? out : err);
        TTableWriter writer(reader, out);
        TTableRun run{reader, writer, err, findings, commandOptions};
        return command.Run(run);
    } catch (const EUnreadableTable& error) {
        if (input.Error() != 0) {
            return 2; // the read error is what to report, and the caller does
        }
        std::string place = core::VisibleText(options.FileName);
        if (error.Line > 0) {
            place += ":" + std::to_string(error.Line);
        }
        err << place << ": " << error.what() << '\n';
        return 2;
    }
}

// A table command: its options, the table from FILE or standard input.
int RunTableCommand(const TTableCommand& command, const std::vector<std::string>& args,
                    TInput& standardInput, std::ostream& out, std::ostream& err) {
    static const std::vector<std::string_view> TableOptions{"--delimiter", "--need",   "--level",
                                                            "--encoding",  "--format", "--key"};
    TTableOptions options;
    std::vector<TCommandOption> commandOptions;
    std::optional<std::string> file;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !arg.starts_with("--")) {
            if (file) {
                return Misuse(err, args[0] + " takes one FILE");
            }
            file = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool flag = name == "--no-header" || Named(command.Flags, name);
        if (flag) {
            if (equals != std::string::npos) {
                return Misuse(err, name + " takes no value");
            }
            if (name == "--no-header") {
                options.Header = false;
            } else {
                commandOptions.push_back({name, {}});
            }
            continue;
        }
        const bool common = Named(TableOptions, name);
        if (!common && !Named(command.Valued, name)) {
            return Misuse(err, "unknown option '" + core::VisibleText(arg) + "'");
        }
        if (equals == std::string::npos && i + 1 == args.size()) {
            return Misuse(err, name + " needs a value");
        }
        const std::string value = equals == std::string::npos ? args[++i] : arg.substr(equals + 1);
        if (!common) {
            commandOptions.push_back({name, value});
        } else if (const std::optional<std::string> problem =
                       SetTableOption(options, name, value)) {
            return Misuse(err, *problem);
        }
    }
    if (command.Validate) {
        if (const std::optional<std::string> problem = command.Validate(commandOptions)) {
            return Misuse(err, *problem);
        }
    }
    if (!file || *file == "-") {
        return RunOnTable(command, options, commandOptions, standardInput, out, err);
    }
    options.FileName = *file;
    int error = 0;
    const int descriptor = OpenForReading(*file, error);
    if (descriptor < 0) {
        err << "needlevel: cannot open " << core::VisibleText(*file) << ": " << ErrorText(error)
            << '\n';
        return 2;
    }
    TInput in(descriptor);
    int status = RunOnTable(command, options, commandOptions, in, out, err);
    if (in.Error() != 0) {
        err << "needlevel: " << core::VisibleText(*file)
            << ": read error: " << ErrorText(in.Error()) << '\n';
        status = 2;
    }
    Close(descriptor);
    return status;
}

const TTableCommand* TableCommandNamed(std::string_view name) {
    for (const TTableCommand* command : TableCommands()) {
        if (command->Name == name) {
            return command;
        }
    }
    return nullptr;
}

} // namespace

int RunNeedLevel(const std::vector<std::string>& args, TInput& in, std::ostream& out,
                 std::ostream& err) {
    if (args.empty()) {
        return Misuse(err, "no command given");
    }
    const std::string& name = args[0];
    const bool help = name == "--help" || name == "-h";
    if ((help || name == "--version") && args.size() > 1) {
        return Misuse(err, name + " takes nothing after it");
    }
    if (help) {
        WriteUsage(out);
        return 0;
    }
    if (name == "--version") {
        out << Version << '\n';
        return 0;
    }
    if (const TTableCommand* command = TableCommandNamed(name)) {
        return RunTableCommand(*command, args, in, out, err);
    }
    TValues values;
    bool optionsEnded = false;
    for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
        if (!optionsEnded && *arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg->starts_with("--")) {
            return Misuse(err, "unknown option '" + core::VisibleText(*arg) + "'");
        } else {
            values.emplace_back(*arg);
        }
    }
    if (name == "kinds") {
        if (!values.empty()) {
            return Misuse(err, "kinds takes no values");
        }
        WriteKinds(out);
        return 0;
    }
    const auto found = Commands().find(name);
    if (found == Commands().end()) {
        return Misuse(err, "unknown command '" + core::VisibleText(name) + "'");
    }
    const TCommandSpec& command = found->second;
    if (values.empty()) {
        return RunBatch(command, in, out, err);
    }
    if (values.size() != command.ValueCount) {
        return Misuse(err, name + " takes " + std::to_string(command.ValueCount) + " values");
    }
    const TResult result = command.Run(values);
    if (result.Failure) {
        err << "needlevel: " << *result.Failure << '\n';
        return 1;
    }
    out << result.Line << '\n';
    return 0;
}

int RunNeedLevelOnStandardStreams(const std::vector<std::string>& args) {
    TOutputBuffer outBuffer(1);
    TOutputBuffer errBuffer(2);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    // A person at a terminal sees each result and message as its line is
    // typed; a file or a pipe gets them in blocks.
    if (IsInteractive(1)) {
        out << std::unitbuf;
    }
    if (IsInteractive(2)) {
        err << std::unitbuf;
    }
    TInput in(0);
    int status = 0;
    try {
        status = RunNeedLevel(args, in, out, err);
    } catch (const std::bad_alloc&) {
        out.flush(); // what was written stays written
        err << "needlevel: out of memory\n";
        status = 2;
    } catch (const std::exception& error) {
        // The system lacks what the program needs, such as a converter for GB18030.
        out.flush();
        err << "needlevel: " << error.what() << '\n';
        status = 2;
    }
    out.flush();
    if (const int error = outBuffer.Error()) {
        // A reader that went away needs no message, as with every tool in a pipe.
        if (!IsBrokenPipe(error)) {
            err << "needlevel: write error: " << ErrorText(error) << '\n';
        }
        status = 2;
    }
    if (const int error = in.Error()) {
        err << "needlevel: read error: " << ErrorText(error) << '\n';
        status = 2;
    }
    err.flush();
    return errBuffer.Error() != 0 ? 2 : status;
}

} // namespace cli
