#include "cli/Sql.h"

#include "cli/Messages.h"
#include "cli/Text.h"
#include "core/VisibleText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

namespace cli {

// How a script keeps its promise, each statement changing exactly the row
// it names or the whole script changing nothing, with the client each dialect
// is run with and its default settings:
//
// - Every UPDATE names its row twice: by the key compared as the column's
//   type and collation would (the server can use its index), and by the
//   column's text compared byte for byte with the key (no case or blank
//   folding, no conversion of '12a' or '007' into a number). It also
//   requires the Need and NeedLevel the table was read with, so that a row
//   changed since the export, or changed by a first run of the same script,
//   is never changed.
// - After each UPDATE a check proves that it changed one row, through a
//   temporary table made for that: MySQL inserts NULL into its NOT NULL
//   column when ROW_COUNT() is not 1 (an error in every sql_mode for a
//   one-row INSERT), and the mariadb client stops at the error, its session
//   ending and the transaction with it. PostgreSQL runs the UPDATE and the
//   insertion of its row count, under a CHECK constraint, as one statement;
//   any error aborts the transaction, and the script's first line tells
//   psql to stop and fail on an error. SQL Server's script has XACT_ABORT,
//   which rolls everything back at the first error, a THROW after each
//   statement that did not change one row, and a first line that tells
//   sqlcmd to stop and fail on an error.
// - sqlite3 goes on after an error and would commit the rest, so in SQLite a
//   failed check ends the transaction itself: the insertion into the check
//   table is OR ROLLBACK, as is each UPDATE (a constraint it violates), and
//   the check table is made inside the transaction and named by each UPDATE.
//   Once the transaction is rolled back the table is gone, so every later
//   statement fails before it changes anything, outside the transaction as
//   well. The check inserts a row only when changes() is not 1, so that its
//   own changes() is 0 and an UPDATE that failed without rolling back (a
//   trigger's RAISE(ABORT), a foreign key) is found by the check after it.
//   Python's executescript stops at the first error with the transaction open
//   or rolled back; closing the connection rolls it back.

namespace {

// Everything a statement depends on, a row per dialect.
struct TDialectRules {
    TDialect Dialect;
    std::string_view Name;
    char OpenQuote;
    char CloseQuote; // doubled inside a name
    std::string_view Begin;
    std::string_view Commit;
    // Strings: the bytes written as a character call instead of inside the
    // quotes (a backslash, which MySQL, and PostgreSQL without
    // standard_conforming_strings, read as an escape; line breaks, so that
    // every statement is one line, which no client takes for one of its own
    // commands and no server joins to the next after a backslash), the call
    // ("%" the byte's code), and what joins the parts: an operator, or
    // nothing for CONCAT(...).
    std::string_view OutOfQuotes;
    std::string_view CharacterCall;
    std::string_view Join = {};
    std::string_view StringPrefix = {}; // before every quoted part
    // sqlcmd replaces "$(name)" inside literals, so "$" and "(" go in two parts.
    bool SplitDollarParenthesis = false;
    // The column's text and the key's, compared byte for byte ("%" the column
    // or the literal).
    std::string_view ExactColumn;
    std::string_view ExactLiteral;
    // SQLite compares a number with a text only through a column's affinity,
    // and a column without one may hold 7 or '7': an integer key is looked
    // for as both.
    bool IntegerKeyAsBoth = false;
    // PostgreSQL compares an integer with a text column only when the number
    // is quoted; a quoted number is read as the column's type.
    bool QuotedNumbers = false;
    // SQLite reads a double-quoted name that names no column as a string, so
    // a column the table lacks would match nothing, silently; a qualified
    // name is never read that way.
    bool QualifyColumns = false;
    std::string_view Update;           // the statement's first words
    std::string_view WhileOpen = {};   // ends the condition: the check table is still there
    std::string_view CheckBefore = {}; // around the UPDATE: the check that it changed one row
    std::string_view CheckAfter = {};
};

constexpr TDialectRules Dialects[] = {
    {.Dialect = TDialect::MySql,
     .Name = "mysql",
     .OpenQuote = '`',
     .CloseQuote = '`',
     .Begin = "SET NAMES utf8mb4;\n"
              "CREATE TEMPORARY TABLE IF NOT EXISTS needlevel_check"
              " (each_update_changes_one_row INT NOT NULL);\n"
              "START TRANSACTION;\n",
     .Commit = "COMMIT;\nDROP TEMPORARY TABLE needlevel_check;\n",
     .OutOfQuotes = "\\\r\n\x1A", // ^Z: the end of a text file to a Windows client
     .CharacterCall = "CHAR(% USING utf8mb4)",
     .ExactColumn = "CAST(CONVERT(% USING utf8mb4) AS BINARY)",
     .ExactLiteral = "%",
     .Update = "UPDATE",
     .CheckAfter = ";\nINSERT INTO needlevel_check VALUES (IF(ROW_COUNT() = 1, 1, NULL));\n"},
    {.Dialect = TDialect::Sqlite,
     .Name = "sqlite",
     .OpenQuote = '"',
     .CloseQuote = '"',
     // A table of the name left from before would outlive a rollback. The
     // DELETE changes no row: changes() is 0 before the first UPDATE.
     .Begin = "DROP TABLE IF EXISTS temp.needlevel_check;\n"
              "BEGIN;\n"
              "CREATE TEMP TABLE needlevel_check"
              " (changed INTEGER CONSTRAINT each_update_changes_one_row CHECK (changed = 1));\n"
              "DELETE FROM temp.needlevel_check;\n",
     .Commit = "DROP TABLE temp.needlevel_check;\nCOMMIT;\n",
     .OutOfQuotes = "\r\n",
     .CharacterCall = "char(%)",
     .Join = " || ",
     .ExactColumn = "CAST(% AS TEXT) COLLATE BINARY",
     .ExactLiteral = "%",
     .IntegerKeyAsBoth = true,
     .QualifyColumns = true,
     .Update = "UPDATE OR ROLLBACK",
     .WhileOpen = " AND NOT EXISTS (SELECT * FROM temp.needlevel_check)",
     .CheckAfter = ";\nINSERT OR ROLLBACK INTO temp.needlevel_check SELECT changes() WHERE "
                   "changes() <> 1;\n"},
    {.Dialect = TDialect::PostgreSql,
     .Name = "postgresql",
     .OpenQuote = '"',
     .CloseQuote = '"',
     .Begin = "\\set ON_ERROR_STOP on\n"
              "SET client_encoding = 'UTF8';\n"
              "BEGIN;\n"
              "CREATE TEMPORARY TABLE needlevel_check (changed bigint"
              " CONSTRAINT each_update_changes_one_row CHECK (changed = 1)) ON COMMIT DROP;\n",
     .Commit = "COMMIT;\n",
     .OutOfQuotes = "\\\r\n",
     .CharacterCall = "chr(%)",
     .Join = " || ",
     .ExactColumn = "CAST(% AS text) COLLATE \"C\"",
     .ExactLiteral = "%",
     .QuotedNumbers = true,
     .Update = "UPDATE",
     .CheckBefore = "WITH changed AS (",
     .CheckAfter =
         " RETURNING 1) INSERT INTO pg_temp.needlevel_check SELECT count(*) FROM changed;\n"},
    {.Dialect = TDialect::SqlServer,
     .Name = "sqlserver",
     .OpenQuote = '[',
     .CloseQuote = ']',
     .Begin = ":On Error exit\nSET XACT_ABORT ON;\nBEGIN TRANSACTION;\n",
     .Commit = "COMMIT;\n",
     .OutOfQuotes = "\r\n",
     .CharacterCall = "NCHAR(%)",
     .Join = " + ",
     .StringPrefix = "N",
     .SplitDollarParenthesis = true,
     // = ignores trailing blanks even in a binary collation; bytes do not.
     .ExactColumn = "CAST(CAST(% AS nvarchar(4000)) AS varbinary(8000))",
     .ExactLiteral = "CAST(% AS varbinary(8000))",
     .Update = "UPDATE",
     .CheckAfter =
         ";\nIF @@ROWCOUNT <> 1 THROW 50000, N'an UPDATE did not change exactly one row', 1;\n"},
};

const TDialectRules& RulesOf(TDialect dialect) {
    return *std::find_if(std::begin(Dialects), std::end(Dialects),
                         [&](const TDialectRules& rules) { return rules.Dialect == dialect; });
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string Quoted(std::string_view text) {
    return "'" + core::VisibleText(text) + "'";
}

// The pattern with its "%" replaced by what.
std::string Filled(std::string_view pattern, std::string_view what) {
    const size_t mark = pattern.find('%');
    return std::string(pattern.substr(0, mark)) + std::string(what) +
           std::string(pattern.substr(mark + 1));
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

// The literal's parts: quoted runs and character calls.
std::vector<std::string> LiteralParts(const TDialectRules& rules, std::string_view text) {
    std::vector<std::string> parts;
    bool inPart = false;
    const auto closePart = [&] {
        if (inPart) {
            parts.back() += '\'';
            inPart = false;
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (rules.OutOfQuotes.find(c) != std::string_view::npos) {
            closePart();
            parts.push_back(Filled(rules.CharacterCall, std::to_string(int{c})));
            continue;
        }
        if (rules.SplitDollarParenthesis && c == '(' && i > 0 && text[i - 1] == '$') {
            closePart();
        }
        if (!inPart) {
            parts.push_back(std::string(rules.StringPrefix) + "'");
            inPart = true;
        }
        parts.back() += c;
        if (c == '\'') {
            parts.back() += c;
        }
    }
    if (parts.empty()) {
        parts.push_back(std::string(rules.StringPrefix) + "'");
        inPart = true;
    }
    closePart();
    return parts;
}

std::string JoinedLiteral(const TDialectRules& rules, const std::vector<std::string>& parts) {
    if (parts.size() == 1) {
        return parts[0];
    }
    const std::string_view join = rules.Join.empty() ? ", " : rules.Join;
    std::string literal = rules.Join.empty() ? "CONCAT(" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        literal.append(i == 0 ? "" : join).append(parts[i]);
    }
    return rules.Join.empty() ? literal + ")" : literal;
}

// A Need or NeedLevel as the condition compares it with the column.
std::string Number(const TDialectRules& rules, int32_t value) {
    const std::string digits = std::to_string(value);
    return rules.QuotedNumbers ? "'" + digits + "'" : digits;
}

// The table's parts, "game.items" as "game" and "items", each quoted.
std::variant<std::string, TSqlError> QuoteTable(TDialect dialect, std::string_view table) {
    std::string quoted;
    for (size_t start = 0;;) {
        const size_t dot = std::min(table.find('.', start), table.size());
        const std::string_view part = table.substr(start, dot - start);
        if (part.empty()) {
            return TSqlError{Format(_("the table name {0} has an empty part"), {Quoted(table)})};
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
    std::vector<std::string> names;
    for (const TDialectRules& rules : Dialects) {
        names.emplace_back(rules.Name);
    }
    return ListOf(names, TJoin::And);
}

std::variant<std::string, TSqlError> QuoteIdentifier(TDialect dialect, std::string_view name) {
    if (name.empty()) {
        return TSqlError{_("a name is empty")};
    }
    if (std::any_of(name.begin(), name.end(), IsControl)) {
        return TSqlError{Format(_("the name {0} holds a control character"), {Quoted(name)})};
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

std::variant<std::string, TSqlError> StringLiteral(TDialect dialect, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return TSqlError{Format(_("the key {0} holds a NUL character"), {Quoted(text)})};
    }
    const TDialectRules& rules = RulesOf(dialect);
    return JoinedLiteral(rules, LiteralParts(rules, text));
}

std::variant<TSqlUpdates, TSqlError> TSqlUpdates::Make(TDialect dialect, std::string_view table,
                                                       std::string_view needColumn,
                                                       std::string_view levelColumn,
                                                       std::string_view keyColumn) {
    auto quotedTable = QuoteTable(dialect, table);
    auto quotedNeed = QuoteIdentifier(dialect, needColumn);
    auto quotedLevel = QuoteIdentifier(dialect, levelColumn);
    auto quotedKey = QuoteIdentifier(dialect, keyColumn);
    for (const auto* quoted : {&quotedTable, &quotedNeed, &quotedLevel, &quotedKey}) {
        if (const TSqlError* error = std::get_if<TSqlError>(quoted)) {
            return *error;
        }
    }
    return TSqlUpdates(dialect, std::get<std::string>(std::move(quotedTable)),
                       std::get<std::string>(std::move(quotedNeed)),
                       std::get<std::string>(std::move(quotedLevel)),
                       std::get<std::string>(std::move(quotedKey)));
}

TSqlUpdates::TSqlUpdates(TDialect dialect, std::string table, std::string needColumn,
                         std::string levelColumn, std::string keyColumn)
    : dialect_(dialect), table_(std::move(table)), needColumn_(std::move(needColumn)),
      levelColumn_(std::move(levelColumn)), keyColumn_(std::move(keyColumn)) {}

std::string TSqlUpdates::Begin() const {
    return std::string(RulesOf(dialect_).Begin);
}

std::string TSqlUpdates::Commit() const {
    return std::string(RulesOf(dialect_).Commit);
}

std::variant<std::string, TSqlError> TSqlUpdates::Update(const TSqlChange& change) const {
    auto literal = StringLiteral(dialect_, change.Key);
    if (const TSqlError* error = std::get_if<TSqlError>(&literal)) {
        return *error;
    }
    const std::string& key = std::get<std::string>(literal);
    const TDialectRules& rules = RulesOf(dialect_);
    const auto column = [&](const std::string& name) {
        return rules.QualifyColumns ? table_ + "." + name : name;
    };
    const std::string keyColumn = column(keyColumn_);
    const std::string typed = rules.IntegerKeyAsBoth && IsPlainInteger(change.Key)
                                  ? keyColumn + " IN (" + std::string(change.Key) + ", " + key + ")"
                                  : keyColumn + " = " + key;
    return std::string(rules.CheckBefore) + std::string(rules.Update) + " " + table_ + " SET " +
           levelColumn_ + " = " + std::to_string(change.After) + " WHERE " + typed + " AND " +
           Filled(rules.ExactColumn, keyColumn) + " = " + Filled(rules.ExactLiteral, key) +
           " AND " + column(needColumn_) + " = " + Number(rules, change.Need) + " AND " +
           column(levelColumn_) + " = " + Number(rules, change.Before) +
           std::string(rules.WhileOpen) + std::string(rules.CheckAfter);
}

namespace {

// Keys as the most lenient default collation compares them: ASCII letters
// in one case, no blanks at the end.
std::string Folded(std::string_view key) {
    std::string folded(key.substr(0, key.find_last_not_of(' ') + 1));
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return folded;
}

} // namespace

std::optional<TKeyRegister::TClash> TKeyRegister::Add(std::string_view key, size_t line,
                                                      bool changed) {
    const auto [entry, added] =
        keys_.try_emplace(Folded(key), TClash{line, std::string(key), changed});
    if (added) {
        return std::nullopt;
    }
    TClash clash = entry->second;
    entry->second.Changed = clash.Changed || changed;
    return clash;
}

std::string ClashMessage(std::string_view key, const TKeyRegister::TClash& clash) {
    const std::string line = std::to_string(clash.Line);
    if (clash.Key == key) {
        return Format(_("the key {0} is also line {1}'s"), {Quoted(key), line});
    }
    return Format(_("the key {0} is line {1}'s {2} to a database that ignores case or trailing "
                    "blanks"),
                  {Quoted(key), line, Quoted(clash.Key)});
}

} // namespace cli
