#include "cli/NeedLevelTool.h"

#include "cli/Io.h"
#include "cli/Kinds.h"
#include "cli/Streams.h"
#include "cli/Table.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view Usage = R"(usage: needlevel pack LOW HIGH
       needlevel split NEEDLEVEL
       needlevel explain NEED NEEDLEVEL
       needlevel kinds
       needlevel annotate [OPTIONS] [FILE]
       needlevel check [OPTIONS] [FILE]
       needlevel --help | --version

pack, split and explain given no values read records from standard input,
one a line, fields separated by blanks or tabs, and write one line for each.
Input may be UTF-8 or, after a byte-order mark, UTF-16; output is UTF-8.
Values are decimal or hexadecimal ("$FFFF0002", "0x10", "x10"); "--" before
them lets a value begin with "-" ("needlevel pack -- -5 1").

annotate and check read an item table (standard input without FILE): CSV
or tab-separated, with a header row naming the columns Need and NeedLevel.
annotate writes the table again, every byte as it was, with three columns
added: the kind, the low half and the high half with their captions.
check reports each suspicious record as FILE:LINE: message, then a summary;
its status is 0 with no findings, 1 with some, 2 when the table is unreadable.
  --delimiter D   "," ";" or "tab" (default: the one the header line uses)
  --need COLUMN   the Need column, a header name or a 1-based number
  --level COLUMN  the NeedLevel column, likewise
  --encoding E    utf-8, gb18030 (also gbk, cp936) or utf-16 (default: UTF-8
                  when valid, GB18030 otherwise; a byte-order mark decides)
The output of annotate is in the table's own encoding.

  $ cat items.csv
  Name,Need,NeedLevel
  "Sword, old",10,2621441
  $ needlevel annotate items.csv
  Name,Need,NeedLevel,NeedKind,NeedLow,NeedHigh
  "Sword, old",10,2621441,需要职业与等级,职业(0=战 1=法 2=道)=1,佩戴需要等级=40
)";

constexpr std::string_view Version = "needlevel " TESSOLVA_VERSION;

// A value or record that failed. Its message names a text from outside only
// as core::VisibleText shows it, so a message is short and shows what it names.
class EBadRecord : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TValues = std::vector<std::string_view>;
using TCommand = std::function<std::string(const TValues&)>;

struct TCommandSpec {
    size_t ValueCount;
    TCommand Run;
};

// StrToInt's rules and message; the message names at most the start of the text.
int32_t ToInt(std::string_view text) {
    if (const std::optional<int32_t> value = core::TryStrToInt(text)) {
        return *value;
    }
    throw EBadRecord(core::EConvertError::MessageFor(core::VisibleText(text)));
}

std::string Pack(const TValues& values) {
    const int32_t low = ToInt(values[0]);
    const int32_t high = ToInt(values[1]);
    return core::IntToStr(core::PackNeedLevel(low, high));
}

std::string Split(const TValues& values) {
    const core::TNeedLevelHalves halves = core::UnpackNeedLevel(ToInt(values[0]));
    return core::IntToStr(halves.low) + '\t' + core::IntToStr(halves.high);
}

// One tab-separated group per matching kind: its list text, then each half
// with its caption. Code "81" names two kinds, so a line may hold two groups.
std::string Explain(const TValues& values) {
    const int32_t need = ToInt(values[0]);
    const core::TNeedLevelHalves halves = core::UnpackNeedLevel(ToInt(values[1]));
    std::string line;
    for (const TKindReading& reading : ReadKinds(need, halves)) {
        if (!line.empty()) {
            line += '\t';
        }
        line.append(reading.ListText).append("\t" + reading.Low).append("\t" + reading.High);
    }
    if (line.empty()) {
        throw EBadRecord("no requirement kind has Need " + core::VisibleText(values[0]) +
                         " with NeedLevel " + core::VisibleText(values[1]));
    }
    return line;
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

// The message for a value or record that failed, or nothing on success.
std::optional<std::string> RunOne(const TCommandSpec& command, const TValues& values,
                                  std::ostream& out) {
    try {
        const std::string line = command.Run(values);
        out << line << '\n';
        return std::nullopt;
    } catch (const EBadRecord& error) {
        return error.what();
    }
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
int RunBatch(const TCommandSpec& command, TLineReader& in, std::ostream& out, std::ostream& err) {
    int status = 0;
    std::string_view line;
    // A failed write ends the run: nothing after it could reach the reader.
    for (size_t number = 1; out && in.ReadLine(line); ++number) {
        const TValues fields = Fields(line);
        std::optional<std::string> failure;
        if (fields.empty()) {
            out << '\n';
        } else if (fields.size() != command.ValueCount) {
            failure = "expected " + std::to_string(command.ValueCount) + " values, found " +
                      std::to_string(fields.size());
        } else {
            failure = RunOne(command, fields, out);
        }
        if (failure) {
            out << '\n';
            err << "line " << number << ": " << *failure << '\n';
            status = 1;
        }
    }
    return status;
}

int Misuse(std::ostream& err, std::string_view reason) {
    err << "needlevel: " << reason << '\n' << Usage;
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

std::optional<TTextEncoding> EncodingNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, TTextEncoding> Names[] = {
        {"utf-8", TTextEncoding::Utf8},      {"utf8", TTextEncoding::Utf8},
        {"gb18030", TTextEncoding::Gb18030}, {"gbk", TTextEncoding::Gb18030},
        {"cp936", TTextEncoding::Gb18030},   {"utf-16", TTextEncoding::Utf16},
        {"utf16", TTextEncoding::Utf16},
    };
    for (const auto& [known, encoding] : Names) {
        if (SameIgnoringCase(name, known)) {
            return encoding;
        }
    }
    return std::nullopt;
}

// annotate and check: their options, the table from FILE or standard input.
int RunTableCommand(TTableCommand command, const std::vector<std::string>& args,
                    TLineReader& standardInput, std::ostream& out, std::ostream& err) {
    TTableOptions options;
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
        if (name != "--delimiter" && name != "--need" && name != "--level" &&
            name != "--encoding") {
            return Misuse(err, "unknown option '" + core::VisibleText(arg) + "'");
        }
        if (equals == std::string::npos && i + 1 == args.size()) {
            return Misuse(err, name + " needs a value");
        }
        const std::string value = equals == std::string::npos ? args[++i] : arg.substr(equals + 1);
        if (name == "--delimiter") {
            options.Delimiter = DelimiterNamed(value);
            if (!options.Delimiter) {
                return Misuse(err, "--delimiter takes \",\", \";\" or \"tab\"");
            }
        } else if (name == "--encoding") {
            options.Encoding = EncodingNamed(value);
            if (!options.Encoding) {
                return Misuse(err, "unknown encoding '" + core::VisibleText(value) + "'");
            }
        } else {
            (name == "--need" ? options.NeedColumn : options.LevelColumn) = value;
        }
    }
    if (!file || *file == "-") {
        return RunTable(command, options, standardInput, out, err);
    }
    options.FileName = *file;
    int error = 0;
    const int descriptor = OpenForReading(*file, error);
    if (descriptor < 0) {
        err << "needlevel: cannot open " << core::VisibleText(*file) << ": " << ErrorText(error)
            << '\n';
        return 2;
    }
    TLineReader in(descriptor);
    int status = RunTable(command, options, in, out, err);
    if (in.Error() != 0) {
        err << "needlevel: " << core::VisibleText(*file)
            << ": read error: " << ErrorText(in.Error()) << '\n';
        status = 2;
    }
    Close(descriptor);
    return status;
}

} // namespace

int RunNeedLevel(const std::vector<std::string>& args, TLineReader& in, std::ostream& out,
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
        out << Usage;
        return 0;
    }
    if (name == "--version") {
        out << Version << '\n';
        return 0;
    }
    if (name == "annotate" || name == "check") {
        return RunTableCommand(name == "annotate" ? TTableCommand::Annotate : TTableCommand::Check,
                               args, in, out, err);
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
    if (const std::optional<std::string> failure = RunOne(command, values, out)) {
        err << "needlevel: " << *failure << '\n';
        return 1;
    }
    return 0;
}

int RunNeedLevelOnStandardStreams(const std::vector<std::string>& args) {
    TOutputBuffer outBuffer(1);
    TOutputBuffer errBuffer(2);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err << std::unitbuf; // each message as it happens, between the output's lines
    if (IsInteractive(1)) {
        out << std::unitbuf; // a result for each line as it is typed
    }
    TLineReader in(0);
    const int status = RunNeedLevel(args, in, out, err);
    out.flush();
    if (const int error = outBuffer.Error()) {
        // A reader that went away needs no message, as with every tool in a pipe.
        if (!IsBrokenPipe(error)) {
            err << "needlevel: write error: " << ErrorText(error) << '\n';
        }
        return 1;
    }
    if (const int error = in.Error()) {
        err << "needlevel: read error: " << ErrorText(error) << '\n';
        return 1;
    }
    return status;
}

} // namespace cli
