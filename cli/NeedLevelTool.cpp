/*
 * Turns the program's arguments into one command's run and an exit status.
 * RunNeedLevelOnStandardStreams wraps the standard descriptors in streams and passes them to
 * RunNeedLevel, which answers --help and --version itself or hands the named command's remaining
 * arguments to RunCommand. That parses them into settings, validates these and calls the command.
 * The outermost function turns exceptions and stream errors into messages and status 2.
 */
#include "cli/NeedLevelTool.h"

#include "cli/Command.h"
#include "cli/Io.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/Streams.h"
#include "core/Calculator.h"

#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

namespace cli {

namespace {

// N_ only marks the text; WriteUsage looks it up with _ when it prints. The raw string's opening
// line break gives the blank line after the synopsis.
constexpr const char* Introduction = N_(R"(
pack, split and explain given no values, or "-", read records from standard
input, one a line, fields separated by blanks or tabs, and write one line for
each. Input may be UTF-8 or, after a byte-order mark, UTF-16; output is UTF-8
(from needlevel.exe to a file or a pipe, see --output-encoding).
Values are decimal or hexadecimal ("$FFFF0002", "0x10", "x10"); "--" before
them lets a value begin with "-" ("needlevel pack -- -5 1").

Table commands read an item table exported from a database or spreadsheet
(standard input without FILE, or for "-"), CSV or tab-separated, and change no
byte they were not asked to change.

Commands:
)");

constexpr const char* Status = N_(R"(
Status: 0 when every record made sense, 1 when some did not, 2 when the
table or an option cannot be used, or a read or write failed.
)");

// What a shell shows, but for the note after "#".
constexpr std::string_view Example = R"(
  $ cat items.csv
  Name,Need,NeedLevel
  "Sword, old",10,2621441
  $ needlevel annotate items.csv
  Name,Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead
  "Sword, old",10,2621441,需要职业与等级,职业(0=战 1=法 2=道),1,佩戴需要等级,40,2621441
  $ needlevel check --key Name items.csv > findings.txt
  $ needlevel set --rule 'need=10 low=0 high=40 => high=45' items.csv > new.csv
  $ needlevel annotate items.csv > edit.csv    # {0}
  $ needlevel apply edit.csv > items.csv
  $ mysql -e 'SELECT * FROM items' game | needlevel set --format mysql \
        --rule 'need=44 high=100 => high=120' --sql items --key Idx | mysql game
  $ needlevel check --format mysql --no-header --need 4 --level 5 outfile.tsv
)";

constexpr std::string_view Version = "needlevel " TESSOLVA_VERSION;

// The indent follows each line break, and one more line break closes the text, so a text that
// itself ends in one leaves a last line of indent alone.
void WriteIndented(std::ostream& out, std::string_view text, std::string_view indent) {
    out << indent;
    for (const char c : text) {
        out << c;
        if (c == '\n') {
            out << indent;
        }
    }
    out << '\n';
}

void WriteSynopsis(std::ostream& out, const TCommand& command, std::string_view lead) {
    out << lead << "needlevel " << command.Name;
    if (!command.Operands.empty()) {
        out << ' ' << command.Operands;
    }
    out << '\n';
}

// The words the synopsis begins with; the lines after it are indented as far.
std::string UsageLead() {
    // TRANSLATORS: the synopsis's lines after the first line up under its commands.
    return _("usage: ");
}

// Only the first synopsis line carries the translated lead; the others get spaces of the same
// display width, seven for "usage: ". lead is a view, so first and rest must both outlive its use.
void WriteUsage(std::ostream& out) {
    const std::string first = UsageLead();
    const std::string rest(DisplayWidth(first), ' ');
    std::string_view lead = first;
    for (const TCommand* command : Commands()) {
        WriteSynopsis(out, *command, lead);
        lead = rest;
    }
    out << lead << "needlevel COMMAND --help\n"
        << lead << "needlevel --help | --version\n"
        << _(Introduction);
    for (const TCommand* command : Commands()) {
        out << "\n  " << command->Name << '\n';
        WriteIndented(out, _(command->Summary), "    ");
    }
    out << '\n' << _("Options:") << '\n';
    WriteOptions(out, {});
    // Only the note goes through the catalogue and into {0}; the shell lines are the same in each
    // language.
    out << _(Status) << Format(Example, {_("then edit NeedLow, NeedHigh or NeedLevel")});
}

void WriteCommandUsage(std::ostream& out, const TCommand& command) {
    WriteSynopsis(out, command, UsageLead());
    out << '\n';
    WriteIndented(out, _(command.Summary), "");
    out << '\n' << _("Options:") << '\n';
    WriteOptions(out, command.Name);
}

int RunCommand(const TCommand& command, std::span<const std::string> args, TInput& in,
               std::ostream& out, std::ostream& err) {
    auto parsed = ParseArguments(command.Name, args);
    if (const std::string* problem = std::get_if<std::string>(&parsed)) {
        return Misuse(err, *problem);
    }
    // A reference into parsed, which therefore has to live until Run returns.
    const TSettings& settings = std::get<TSettings>(parsed);
    // Done ahead of help and validation, so that their output goes out as bytes too; a parsing
    // problem has already been reported by then.
    if (settings.Utf8Text) {
        // For a script: text goes out as its UTF-8 bytes wherever it goes.
        Carry(out, TOutputBuffer::TContent::Bytes);
        Carry(err, TOutputBuffer::TContent::Bytes);
    }
    // Help comes before Validate, so --help works even with settings that Validate would refuse.
    if (settings.Help) {
        WriteCommandUsage(out, command);
        return 0;
    }
    if (command.Validate) {
        if (const std::optional<std::string> problem = command.Validate(settings)) {
            return Misuse(err, *problem);
        }
    }
    return command.Run({command.Name, settings, in, out, err});
}

} // namespace

int RunNeedLevel(const std::vector<std::string>& args, TInput& in, std::ostream& out,
                 std::ostream& err) {
    if (args.empty()) {
        return Misuse(err, _("no command given"));
    }
    const std::string& name = args[0];
    const bool help = name == "--help" || name == "-h";
    // "needlevel --help pack" is misuse, while "needlevel pack --help" goes on to RunCommand.
    if ((help || name == "--version") && args.size() > 1) {
        return Misuse(err, Format(_("{0} takes nothing after it"), {name}));
    }
    if (help) {
        WriteUsage(out);
        return 0;
    }
    if (name == "--version") {
        out << Version << '\n';
        return 0;
    }
    const TCommand* command = CommandNamed(name);
    if (!command) {
        return Misuse(err, Format(_("unknown command '{0}'"), {core::VisibleText(name)}));
    }
    return RunCommand(*command, std::span(args).subspan(1), in, out, err);
}

int RunNeedLevelOnStandardStreams(const std::vector<std::string>& args) {
    // The buffers are declared before the streams that point to them, so that they are destroyed
    // after them.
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
    // std::bad_alloc derives from std::exception, so its handler has to stand first to give the
    // translated message.
    try {
        status = RunNeedLevel(args, in, out, err);
    } catch (const std::bad_alloc&) {
        out.flush(); // what was written stays written
        err << "needlevel: " << _("out of memory") << '\n';
        status = 2;
    } catch (const std::exception& error) {
        // The system lacks what the program needs, such as a converter for GB18030.
        out.flush();
        err << "needlevel: " << error.what() << '\n';
        status = 2;
    }
    // Bytes still in the buffer can fail only once they are written, so the flush has to come
    // before Error is asked.
    out.flush();
    if (const int error = outBuffer.Error()) {
        // A reader that went away needs no message, as with every tool in a pipe.
        if (!IsBrokenPipe(error)) {
            err << "needlevel: " << Format(_("write error: {0}"), {ErrorText(error)}) << '\n';
        }
        // Output cut short overrides the command's own status, even when a broken pipe went
        // unmentioned.
        status = 2;
    }
    // Asked after the run, so a command that returned 0 still ends with 2 when its input failed.
    if (const int error = in.Error()) {
        err << "needlevel: " << Format(_("read error: {0}"), {ErrorText(error)}) << '\n';
        status = 2;
    }
    // Flushed last, so that a failure to write the messages, those above included, also shows in
    // the status.
    err.flush();
    return errBuffer.Error() != 0 ? 2 : status;
}

} // namespace cli
