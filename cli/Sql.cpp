#include "cli/Sql.h"

#include "cli/Text.h"
#include "core/VisibleText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace cli {

namespace {

// How a dialect writes a string literal.
enum class TStringStyle {
    // Quotes doubled, backslashes doubled (MySQL reads a backslash as an
    // escape unless NO_BACKSLASH_ESCAPES is set), line breaks as \r and \n
    // (its client turns a CR LF it reads into LF, inside quotes too).
    Backslash,
    // Quotes doubled, nothing else special; a line break is written as a
    // call of the dialect's character function, joined on.
    Standard,
};

// Everything a statement depends on, a row per dialect.
struct TDialectRules {
    TDialect Dialect;
    std::string_view Name;
    char OpenQuote;
    char CloseQuote; // doubled inside a name
    std::string_view Begin;
    std::string_view Commit;
    TStringStyle Strings;
    std::string_view Concatenate;   // joins the parts of a literal
    std::string_view CharacterCall; // the function that gives a character by its code
    std::string_view UnicodePrefix; // before a literal that holds more than ASCII
    // An integer key written as a number is safe only where comparing it with
    // a text column compares texts: SQLite gives the number the column's
    // affinity. MySQL compares a text column with a number as numbers ('007',
    // '7x' and, for 0, every key not starting with a digit would match), SQL
    // Server converts the column's texts, PostgreSQL refuses text = integer.
    // There a quoted key is converted to the column's type instead.
    bool IntegerKeysAsNumbers;
    // SQLite reads a double-quoted name that names no column as a string, so a
    // key column the table lacks would match nothing, silently; a qualified
    // name is never read that way.
    bool QualifyKeyColumn;
};

// MySQL and PostgreSQL are told that the statements are UTF-8 and, for
// PostgreSQL, that a backslash is no escape, as their own dump tools do.
constexpr TDialectRules Dialects[] = {
    {TDialect::MySql, "mysql", '`', '`', "SET NAMES utf8mb4;\nSTART TRANSACTION;\n", "COMMIT;\n",
     TStringStyle::Backslash, "", "", "", false, false},
    {TDialect::Sqlite, "sqlite", '"', '"', "BEGIN;\n", "COMMIT;\n", TStringStyle::Standard, " || ",
     "char", "", true, true},
    {TDialect::PostgreSql, "postgresql", '"', '"',
     "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\nBEGIN;\n", "COMMIT;\n",
     TStringStyle::Standard, " || ", "chr", "", false, false},
    {TDialect::SqlServer, "sqlserver", '[', ']', "BEGIN TRANSACTION;\n", "COMMIT;\n",
     TStringStyle::Standard, " + ", "NCHAR", "N", false, false},
};

const TDialectRules& RulesOf(TDialect dialect) {
    return *std::find_if(std::begin(Dialects), std::end(Dialects),
                         [&](const TDialectRules& rules) { return rules.Dialect == dialect; });
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Quoted(std::string_view text) {
    return "'" + core::VisibleText(text) + "'";
}

// An integer as the key's text writes it, with nothing a reader could take
// another way: no sign but '-', no leading zero, no blank, within 64 bits.
bool IsPlainInteger(std::string_view text) {
    if (text.empty() || text == "-0") {
        return false;
    }
    const std::string_view digits = text[0] == '-' ? text.substr(1) : text;
    if (digits.empty() || (digits[0] == '0' && digits.size() > 1)) {
        return false;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

void AppendBackslashString(std::string& out, std::string_view text) {
    out += '\'';
    for (char c : text) {
        switch (c) {
        case '\'':
            out += "''";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\x1A': // end of a text file to a Windows client
            out += "\\Z";
            break;
        default:
            out += c;
        }
    }
    out += '\'';
}

// Quoted parts joined by the dialect's operator, a line break between them
// as a character call, so that every statement is one line: no client then
// takes a line of a key for one of its own commands (sqlcmd's GO), and no
// server joins a line ending in a backslash to the next (SQL Server). sqlcmd
// also replaces "$(name)" inside literals, so "$" and "(" go in two parts.
void AppendStandardString(std::string& out, const TDialectRules& rules, std::string_view text) {
    const std::string open = std::string(IsAscii(text) ? "" : rules.UnicodePrefix) + "'";
    bool inPart = false;
    bool first = true;
    const auto startPart = [&] {
        if (!first) {
            out += rules.Concatenate;
        }
        first = false;
    };
    const auto closePart = [&] {
        if (inPart) {
            out += '\'';
            inPart = false;
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            closePart();
            startPart();
            out += std::string(rules.CharacterCall) + "(" + std::to_string(int{c}) + ")";
            continue;
        }
        if (c == '(' && inPart && i > 0 && text[i - 1] == '$') {
            closePart();
        }
        if (!inPart) {
            startPart();
            out += open;
            inPart = true;
        }
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    if (first) {
        out += open;
        inPart = true;
    }
    closePart();
}

void AppendStringLiteral(std::string& out, const TDialectRules& rules, std::string_view text) {
    if (rules.Strings == TStringStyle::Backslash) {
        AppendBackslashString(out, text);
    } else {
        AppendStandardString(out, rules, text);
    }
}

// The table's parts, "game.items" as "game" and "items", each quoted.
std::variant<std::string, TSqlError> QuoteTable(TDialect dialect, std::string_view table) {
    std::string quoted;
    for (size_t start = 0;;) {
        const size_t dot = std::min(table.find('.', start), table.size());
        const std::string_view part = table.substr(start, dot - start);
        if (part.empty()) {
            return TSqlError{"the table name " + Quoted(table) + " has an empty part"};
        }
        auto name = QuoteIdentifier(dialect, part);
        if (const TSqlError* error = std::get_if<TSqlError>(&name)) {
            return *error;
        }
        quoted += std::get<std::string>(name);
        if (dot == table.size()) {
            return quoted;
        }
        quoted += '.';
        start = dot + 1;
    }
}

} // namespace

std::optional<TDialect> DialectNamed(std::string_view name) {
    const auto found =
        std::find_if(std::begin(Dialects), std::end(Dialects), [&](const TDialectRules& rules) {
            return SameIgnoringCase(rules.Name, name);
        });
    return found == std::end(Dialects) ? std::nullopt : std::optional(found->Dialect);
}

std::string DialectNames() {
    std::string names;
    for (size_t i = 0; i < std::size(Dialects); ++i) {
        names += i == 0 ? "" : i + 1 == std::size(Dialects) ? " and " : ", ";
        names += Dialects[i].Name;
    }
    return names;
}

std::variant<std::string, TSqlError> QuoteIdentifier(TDialect dialect, std::string_view name) {
    if (name.empty()) {
        return TSqlError{"a name is empty"};
    }
    if (std::any_of(name.begin(), name.end(), IsControl)) {
        return TSqlError{"the name " + Quoted(name) + " holds a control character"};
    }
    const TDialectRules& rules = RulesOf(dialect);
    std::string quoted(1, rules.OpenQuote);
    for (char c : name) {
        quoted += c;
        if (c == rules.CloseQuote) {
            quoted += c;
        }
    }
    quoted += rules.CloseQuote;
    return quoted;
}

std::variant<std::string, TSqlError> KeyLiteral(TDialect dialect, std::string_view key) {
    if (key.find('\0') != std::string_view::npos) {
        return TSqlError{"the key " + Quoted(key) + " holds a NUL character"};
    }
    const TDialectRules& rules = RulesOf(dialect);
    if (rules.IntegerKeysAsNumbers && IsPlainInteger(key)) {
        return std::string(key);
    }
    std::string literal;
    AppendStringLiteral(literal, rules, key);
    return literal;
}

std::variant<TSqlUpdates, TSqlError> TSqlUpdates::Make(TDialect dialect, std::string_view table,
                                                       std::string_view valueColumn,
                                                       std::string_view keyColumn) {
    auto quotedTable = QuoteTable(dialect, table);
    auto quotedValue = QuoteIdentifier(dialect, valueColumn);
    auto quotedKey = QuoteIdentifier(dialect, keyColumn);
    for (const auto* quoted : {&quotedTable, &quotedValue, &quotedKey}) {
        if (const TSqlError* error = std::get_if<TSqlError>(quoted)) {
            return *error;
        }
    }
    std::string key = std::get<std::string>(quotedKey);
    if (RulesOf(dialect).QualifyKeyColumn) {
        key = std::get<std::string>(quotedTable) + "." + key;
    }
    return TSqlUpdates(dialect, std::get<std::string>(std::move(quotedTable)),
                       std::get<std::string>(std::move(quotedValue)), std::move(key));
}

TSqlUpdates::TSqlUpdates(TDialect dialect, std::string table, std::string valueColumn,
                         std::string keyColumn)
    : dialect_(dialect), table_(std::move(table)), valueColumn_(std::move(valueColumn)),
      keyColumn_(std::move(keyColumn)) {}

std::string TSqlUpdates::Begin() const {
    return std::string(RulesOf(dialect_).Begin);
}

std::string TSqlUpdates::Commit() const {
    return std::string(RulesOf(dialect_).Commit);
}

std::variant<std::string, TSqlError> TSqlUpdates::Update(std::string_view key,
                                                         int32_t value) const {
    auto literal = KeyLiteral(dialect_, key);
    if (const TSqlError* error = std::get_if<TSqlError>(&literal)) {
        return *error;
    }
    return "UPDATE " + table_ + " SET " + valueColumn_ + " = " + std::to_string(value) + " WHERE " +
           keyColumn_ + " = " + std::get<std::string>(literal) + ";\n";
}

} // namespace cli
