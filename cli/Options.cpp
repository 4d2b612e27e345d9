/*
 * Turns the arguments of one command into a TSettings and writes the options' part of the help,
 * both from the same OptionTable. ParseArguments finds an option by name, checks that the command
 * takes it, works out its value from the entry's Argument pattern and passes it to the entry's Set
 * function. That function stores the value or returns a usage error, and the first error is
 * returned instead of the settings. Set functions run in the order of the arguments, so a repeated
 * option replaces its earlier value, while --rule adds to a list.
 */
#include "cli/Options.h"

#include "cli/Messages.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

namespace {

// TakesOption matches these lists word by word, but WriteOptions compares them whole: an entry
// with the same commands in another order would have them named in the general help.
constexpr std::string_view TableCommands = "annotate check set apply";
constexpr std::string_view ChangeCommands = "set apply";

// Takes a real tab character as well as the word "tab" in either case; an empty or longer name
// falls through to nothing.
std::optional<char> DelimiterNamed(std::string_view name) {
    if (name == "," || name == ";" || name == "\t") {
        return name[0];
    }
    if (SameIgnoringCase(name, "tab")) {
        return '\t';
    }
    return std::nullopt;
}

// The setting is overwritten before it is checked, which does no harm: on an error ParseArguments
// returns the message and drops the settings.
std::optional<std::string> SetDelimiter(TSettings& settings, const std::string& value) {
    settings.Table.Delimiter = DelimiterNamed(value);
    if (!settings.Table.Delimiter) {
        return _("--delimiter takes \",\", \";\" or \"tab\"");
    }
    return std::nullopt;
}

std::optional<std::string> SetFormat(TSettings& settings, const std::string& value) {
    if (SameIgnoringCase(value, "csv")) {
        settings.Table.Format = TTableFormat::Csv;
    } else if (SameIgnoringCase(value, "mysql")) {
        settings.Table.Format = TTableFormat::MySql;
    } else if (SameIgnoringCase(value, "postgresql")) {
        settings.Table.Format = TTableFormat::PostgreSql;
    } else {
        return _("--format takes csv, mysql or postgresql");
    }
    return std::nullopt;
}

// Cuts the value at its commas. "Idx,Need" has 8 characters: the first comma is at 3 and gives
// "Idx", the next search finds none and is capped at 8, which gives "Need", and start becomes 9
// and ends the loop.
std::optional<std::string> SetColumns(TSettings& settings, const std::string& value) {
    std::vector<std::string> names;
    // The test is <=, not <, so that an empty last piece is seen too: for "Idx," start becomes 4,
    // the size, and the empty name after the comma is refused. An empty value is refused the same
    // way.
    for (size_t start = 0; start <= value.size();) {
        const size_t comma = std::min(value.find(',', start), value.size());
        names.push_back(value.substr(start, comma - start));
        // A name of blanks alone counts as empty; blanks around a real name are kept as part of
        // it.
        if (names.back().find_first_not_of(" \t") == std::string::npos) {
            return Format(_("--columns '{0}' has an empty name"), {core::VisibleText(value)});
        }
        start = comma + 1;
    }
    // Names given here stand in for a header row, so the first line has to be read as a record, as
    // with --no-header.
    settings.Table.Columns = std::move(names);
    settings.Table.Header = false;
    return std::nullopt;
}

// A flag's value is empty and unused; the parameter is there because the table holds one type of
// function pointer for every option.
std::optional<std::string> SetNoHeader(TSettings& settings, const std::string&) {
    settings.Table.Header = false;
    return std::nullopt;
}

// Kept as text, because no table is open yet to tell whether it is a header name or a number.
std::optional<std::string> SetNeed(TSettings& settings, const std::string& value) {
    settings.Table.NeedColumn = value;
    return std::nullopt;
}

std::optional<std::string> SetLevel(TSettings& settings, const std::string& value) {
    settings.Table.LevelColumn = value;
    return std::nullopt;
}

std::optional<std::string> SetKey(TSettings& settings, const std::string& value) {
    settings.Table.KeyColumn = value;
    return std::nullopt;
}

std::optional<std::string> SetEncoding(TSettings& settings, const std::string& value) {
    settings.Table.Encoding = EncodingNamed(value);
    if (!settings.Table.Encoding) {
        return Format(_("unknown encoding '{0}'"), {core::VisibleText(value)});
    }
    return std::nullopt;
}

// ParseRule gives either the rule or the text of what is wrong with it. Rules are appended in the
// order given, and that order counts, since a record takes the first that matches.
std::optional<std::string> AddRule(TSettings& settings, const std::string& value) {
    auto rule = ParseRule(value);
    if (const std::string* problem = std::get_if<std::string>(&rule)) {
        return Format(_("--rule '{0}': {1}"), {core::VisibleText(value), *problem});
    }
    settings.Rules.push_back(std::get<TRule>(std::move(rule)));
    return std::nullopt;
}

std::optional<std::string> SetList(TSettings& settings, const std::string&) {
    settings.List = true;
    return std::nullopt;
}

std::optional<std::string> SetSql(TSettings& settings, const std::string& value) {
    settings.SqlTable = value;
    return std::nullopt;
}

// The value is empty when the option stands alone. The suffix is appended to the table's file
// name, so a separator in it would put the backup in another directory; both kinds of slash are
// refused on every platform.
std::optional<std::string> SetInPlace(TSettings& settings, const std::string& value) {
    if (value.find_first_of("/\\") != std::string::npos) {
        return _("--in-place takes a suffix for the backup's name, not a path");
    }
    settings.InPlace = value;
    return std::nullopt;
}

// Without this option the setting stays empty, and TRecordOutput falls back to DefaultDialect.
std::optional<std::string> SetDialect(TSettings& settings, const std::string& value) {
    settings.Dialect = DialectNamed(value);
    if (!settings.Dialect) {
        return Format(_("--dialect takes {0}"), {DialectNames()});
    }
    return std::nullopt;
}

std::optional<std::string> SetBom(TSettings& settings, const std::string&) {
    settings.Bom = true;
    return std::nullopt;
}

std::optional<std::string> SetOutputEncoding(TSettings& settings, const std::string& value) {
    if (!SameIgnoringCase(value, "utf-8") && !SameIgnoringCase(value, "utf8")) {
        return _("--output-encoding takes utf-8");
    }
    settings.Utf8Text = true;
    return std::nullopt;
}

std::optional<std::string> SetHelp(TSettings& settings, const std::string&) {
    settings.Help = true;
    return std::nullopt;
}

// The order here is the order of the help; parsing goes by name and doesn't depend on it. N_ only
// marks a text for translation, and WriteOptions translates it with _ when it prints it. A line
// break in a help text needs no blanks after it, as WriteOptions indents the next line.
constexpr std::array OptionTable{
    TOption{"--delimiter", "D", N_("\",\" \";\" or \"tab\" (default: the one the first line uses)"),
            TableCommands, SetDelimiter},
    TOption{"--format", "F",
            N_("csv (RFC 4180 quoting, the default), mysql (the text\n"
               "format of SELECT ... INTO OUTFILE, mysqldump --tab and\n"
               "mariadb --batch: backslash escapes, \\N for NULL; fields in\n"
               "quotes too when the delimiter is not a tab) or postgresql\n"
               "(COPY's text format: \\b \\f \\n \\r \\t \\v, \\NNN, \\xHH and\n"
               "\\N for NULL; never quoted)"),
            TableCommands, SetFormat},
    TOption{"--no-header", "", N_("the first line is a record; columns go by number"),
            TableCommands, SetNoHeader},
    TOption{"--columns", "NAMES",
            N_("the names of the columns of a table without a header row,\n"
               "\"Idx,Name,Need,NeedLevel\" (INTO OUTFILE, mysqldump --tab,\n"
               "COPY): the first line is a record, and --need, --level,\n"
               "--key and --sql go by the names"),
            TableCommands, SetColumns},
    TOption{"--need", "COLUMN", N_("the Need column, a header name or a 1-based number"),
            TableCommands, SetNeed},
    TOption{"--level", "COLUMN", N_("the NeedLevel column, likewise"), TableCommands, SetLevel},
    TOption{"--key", "COLUMN",
            N_("a field each message names its record by (\"Idx 431\"),\n"
               "and with --sql the column that tells records apart;\n"
               "check reports keys that repeat, as a database compares them"),
            TableCommands, SetKey},
    TOption{"--encoding", "E",
            N_("the table's encoding (default: a byte-order mark decides,\n"
               "else UTF-8 when the first 4 MiB are valid UTF-8, else\n"
               "GB18030); output is in the table's own encoding:"),
            TableCommands, SetEncoding},
    TOption{"--rule", "RULE",
            N_("a rule, \"need=10 low=0 high=40 => high=45\"; give one or\n"
               "more, and a record takes the first that matches"),
            "set", AddRule},
    TOption{"--list", "",
            N_("one line a change, FILE:LINE: NeedLevel OLD -> NEW (...),\n"
               "instead of the table"),
            ChangeCommands, SetList},
    TOption{"--sql", "TABLE",
            N_("a script of UPDATE statements for the changes instead of\n"
               "the table: each changes the row whose key, Need and\n"
               "NeedLevel are still as read, and unless each changed one\n"
               "row the script fails and changes nothing"),
            ChangeCommands, SetSql},
    TOption{"--in-place", "[=SUFFIX]",
            N_("writes the table itself, not the output: whole or not at all,\n"
               "keeping the old one as FILE with SUFFIX appended when given"),
            ChangeCommands, SetInPlace},
    TOption{"--dialect", "D", N_("the statements' SQL (the first by default):"), ChangeCommands,
            SetDialect},
    TOption{"--bom", "",
            N_("a UTF-8 byte-order mark before a UTF-8 table that has\n"
               "none, for Excel, which reads a table without one in the\n"
               "ANSI code page"),
            "annotate set apply", SetBom},
    TOption{"--output-encoding", "E",
            N_("utf-8: text for a person (help, results, findings,\n"
               "messages) in UTF-8 in a file or a pipe, as scripts read\n"
               "it, not in the console's code page as on Windows by\n"
               "default; tables keep their own encoding, and elsewhere\n"
               "text is UTF-8 anyway"),
            "*", SetOutputEncoding},
    TOption{"--help", "", N_("this help; -h too"), "*", SetHelp},
};

// The values an option's help ends in, where they come from a table of their own.
void WriteChoices(std::ostream& out, const TOption& option, std::string_view indent) {
    // Options are told apart by name here, so one renamed in OptionTable has to be renamed here
    // too, or its help loses the values.
    if (option.Name == "--encoding") {
        for (const TEncodingName& encoding : EncodingNames) {
            std::string names(encoding.Names[0]);
            // The first empty name ends the list, so an encoding's names must fill its array from
            // the front.
            for (size_t i = 1; i < encoding.Names.size() && !encoding.Names[i].empty(); ++i) {
                names.append(", ").append(encoding.Names[i]);
            }
            out << indent << "  " << names << ": " << _(encoding.Description) << '\n';
        }
    } else if (option.Name == "--dialect") {
        out << indent << "  " << DialectNames() << '\n';
    }
}

} // namespace

std::span<const TOption> Options() {
    return OptionTable;
}

const TOption* OptionNamed(std::string_view name) {
    const auto found = std::find_if(OptionTable.begin(), OptionTable.end(),
                                    [&](const TOption& option) { return option.Name == name; });
    // Points into OptionTable, which lasts as long as the program, so the caller may keep the
    // pointer and must not free it.
    return found == OptionTable.end() ? nullptr : &*found;
}

// Compares whole words, so part of a command's name doesn't match. For "apply" in "set apply", the
// first round compares "set" and drops 4 characters, and the second compares "apply" and succeeds.
bool TakesOption(const TOption& option, std::string_view command) {
    if (option.Commands == "*") {
        return true;
    }
    std::string_view rest = option.Commands;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find(' '), rest.size());
        if (rest.substr(0, end) == command) {
            return true;
        }
        // After the last word end + 1 is past the end of the text, and remove_prefix is undefined
        // beyond the size; the cap leaves an empty rest, which ends the loop.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

std::variant<TSettings, std::string> ParseArguments(std::string_view command,
                                                    std::span<const std::string> args) {
    TSettings settings;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single dash with anything but "h" after it makes an operand, not an unknown option.
        if (optionsEnded || !(arg.starts_with("--") || arg == "-h")) {
            settings.Operands.push_back(arg);
            continue;
        }
        // The first "--" is dropped. A later one is an operand, since optionsEnded is tested
        // before this.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // Only the first "=" splits, so a value may hold more of them: "--rule=need=10 low=0"
        // gives the name "--rule" and the value "need=10 low=0". Without an "=", equals is npos
        // and substr returns the whole argument.
        const std::string name = arg == "-h" ? "--help" : arg.substr(0, equals);
        const TOption* option = OptionNamed(name);
        // An option of another command is reported just like one that doesn't exist.
        if (!option || !TakesOption(*option, command)) {
            return Format(_("unknown option '{0}'"), {core::VisibleText(arg)});
        }
        std::string value;
        // An optional value is never looked for in the next argument: in "--in-place table.csv"
        // the file stays an operand. "--in-place=" means the same as "--in-place".
        if (option->Argument.starts_with("[=")) {
            value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        } else if (option->Argument.empty()) {
            if (equals != std::string::npos) {
                return Format(_("{0} takes no value"), {name});
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // increment keeps the loop from reading it again as an option or operand.
            value = args[++i];
        } else {
            return Format(_("{0} needs a value"), {name});
        }
        if (std::optional<std::string> problem = option->Set(settings, value)) {
            return *std::move(problem);
        }
    }
    return settings;
}

void WriteOptions(std::ostream& out, std::string_view command) {
    constexpr std::string_view Indent = "                  "; // where the help begins
    for (const TOption& option : OptionTable) {
        if (!command.empty() && !TakesOption(option, command)) {
            continue;
        }
        std::string lead = "  " + std::string(option.Name);
        if (!option.Argument.empty()) {
            lead.append(option.Argument.starts_with("[=") ? "" : " ").append(option.Argument);
        }
        // A short lead is padded to the help's column, with at least one blank between them. One
        // that reaches the column, such as "  --output-encoding E" with its 21 characters, gets a
        // line of its own.
        if (lead.size() < Indent.size()) {
            lead.append(Indent.size() - lead.size(), ' ');
        } else {
            lead.append("\n").append(Indent);
        }
        out << lead;
        // Written by the character so that the indent follows each line break of the translated
        // text, wherever the translation puts them.
        for (const char c : std::string_view(_(option.Help))) {
            out << c;
            if (c == '\n') {
                out << Indent;
            }
        }
        // In the help of all commands, those of only some are named.
        if (command.empty() && option.Commands != TableCommands && option.Commands != "*") {
            out << " (" << option.Commands << ')';
        }
        out << '\n';
        // The choices are whole lines of their own, so they come after the line end of the help.
        WriteChoices(out, option, Indent);
    }
}

} // namespace cli
