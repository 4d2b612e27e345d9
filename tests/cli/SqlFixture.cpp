// Writes the SQL of the real-database test for one dialect:
//   SqlFixture DIALECT setup|update|check|expect
// setup makes two tables, one keyed by text with keys that try to end their
// quotes and one keyed by integers, every row of Need 10; it writes every key
// as a hexadecimal literal, so it does not lean on the quoting under test. update is what
// cli::TSqlUpdates writes for the records that change. check lists the names
// and rows the database holds; expect is what check must print afterwards.
#include "cli/Sql.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The key is held as text for both tables. Setup turns it into a hexadecimal literal for the text
// table but writes it bare for the integer table, so keys in IntegerRows must be valid SQL
// integers.
struct TRow {
    std::string Key;
    int32_t Before;
    std::optional<int32_t> After; // nothing: the record keeps its value
};

// Every key that changes has a neighbour that must not: what a broken quote,
// escape or comparison would reach instead.
const TRow TextRows[] = {
    {"1; DROP TABLE items", 1, 2621441},
    {"1", 2, std::nullopt},
    {"'", 3, 2949125},
    {"''", 4, std::nullopt},
    {"\\'", 5, -65534},
    {"\\", 6, std::nullopt},
    {"ends in a backslash\\", 7, -1},
    {"ends in a backslash", 8, std::nullopt},
    {"\"", 9, 131075},
    {"\"\"", 10, std::nullopt},
    {"it's \"quoted\" `ticked` [bracketed]", 11, 12},
    {"x'; UPDATE items SET NeedLevel = 0; -- ", 13, 14},
    {"a\\nb", 15, 16},
    {"a\nb", 17, std::nullopt},
    {"two\r\nlines", 18, 19},
    {"two\nlines", 20, std::nullopt},
    {"tab\there", 21, 22},
    {"$(HOME)", 23, 24},
    {"屠龙刀😀", 25, -2147483648},
    {"屠龙刀", 26, std::nullopt},
    {"0", 27, 28},
    {"abc", 29, std::nullopt},
    {"7", 30, 31},
    {"007", 32, std::nullopt},
    {" 7", 33, std::nullopt},
    {"7x", 34, std::nullopt},
    {"-5", 35, 36},
    {"", 37, 38},
};

const TRow IntegerRows[] = {
    {"1", 101, 2621441}, {"2", 102, std::nullopt},  {"-3", 103, 104},
    {"0", 105, 106},     {"10", 107, std::nullopt}, {"2147483647", 108, 109},
};

// Names as a database might be given them, with each dialect's quotes.
const std::string TextTable = "it'em`s\"]";
const std::string TextKeyColumn = "K`e\"y']";
const std::string IntegerTable = "items";
const std::string IntegerKeyColumn = "Idx";
const std::string NeedColumn = "N'ee\"d`]";
const std::string ValueColumn = "Need'Level\"`]";
// Setup stores this in every row, and WriteUpdates passes the same number to Update, so the two
// have to stay equal.
constexpr int32_t Need = 10;

// The digits are upper case to agree with HexOf, since Expect's lines are built with this function
// and compared as text.
std::string Hex(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more would be negative and index outside the
        // digits. As unsigned, 0xE5 gives 14 and 5, hence "E5".
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A name that cannot be quoted makes std::get throw, and nothing here catches it, so the program
// ends without finishing its SQL.
std::string Name(cli::TDialect dialect, std::string_view name) {
    return std::get<std::string>(cli::QuoteIdentifier(dialect, name));
}

// A text made from its bytes alone.
std::string TextFromHex(cli::TDialect dialect, std::string_view text) {
    // An X'' literal holds bytes, not text, so each dialect needs its own conversion to text. The
    // default branch serves SQLite.
    switch (dialect) {
    case cli::TDialect::MySql:
        return "CONVERT(X'" + Hex(text) + "' USING utf8mb4)";
    case cli::TDialect::PostgreSql:
        return "convert_from(decode('" + Hex(text) + "', 'hex'), 'UTF8')";
    default:
        return "CAST(X'" + Hex(text) + "' AS TEXT)";
    }
}

// A text's bytes in hexadecimal, as the database gives them.
std::string HexOf(cli::TDialect dialect, std::string_view column) {
    // PostgreSQL's encode gives lower-case digits, hence the upper around it. The column is pasted
    // in as it stands, so a name that needs quotes must come already quoted.
    return dialect == cli::TDialect::PostgreSql
               ? "upper(encode(convert_to(" + std::string(column) + ", 'UTF8'), 'hex'))"
               : "HEX(" + std::string(column) + ")";
}

void Setup(cli::TDialect dialect) {
    // MySQL needs utf8mb4 because the emoji in one key takes four bytes in UTF-8, and InnoDB
    // because the updates run inside a transaction.
    const std::string charset =
        dialect == cli::TDialect::MySql ? " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4" : "";
    std::cout << "CREATE TABLE " << Name(dialect, TextTable) << " (" << Name(dialect, TextKeyColumn)
              << " VARCHAR(100) PRIMARY KEY, " << Name(dialect, NeedColumn) << " INTEGER, "
              << Name(dialect, ValueColumn) << " INTEGER NOT NULL)" << charset << ";\n";
    // The INSERT names no columns, so its values must follow the order of CREATE TABLE: key, need,
    // value.
    for (const TRow& row : TextRows) {
        std::cout << "INSERT INTO " << Name(dialect, TextTable) << " VALUES ("
                  << TextFromHex(dialect, row.Key) << ", " << Need << ", " << row.Before << ");\n";
    }
    std::cout << "CREATE TABLE " << Name(dialect, IntegerTable) << " ("
              << Name(dialect, IntegerKeyColumn) << " INTEGER PRIMARY KEY, "
              << Name(dialect, NeedColumn) << " INTEGER, " << Name(dialect, ValueColumn)
              << " INTEGER NOT NULL)" << charset << ";\n";
    for (const TRow& row : IntegerRows) {
        std::cout << "INSERT INTO " << Name(dialect, IntegerTable) << " VALUES (" << row.Key << ", "
                  << Need << ", " << row.Before << ");\n";
    }
}

// Prints an UPDATE for each row that has an After and stops at the first refusal. Errors go to
// stderr, so stdout carries nothing but SQL. The rows are taken by a deduced reference because the
// two arrays differ in length.
bool WriteUpdates(cli::TDialect dialect, const std::string& table, const std::string& keyColumn,
                  const auto& rows) {
    const auto made = cli::TSqlUpdates::Make(dialect, table, NeedColumn, ValueColumn, keyColumn);
    if (const auto* error = std::get_if<cli::TSqlError>(&made)) {
        std::cerr << error->Message << "\n";
        return false;
    }
    for (const TRow& row : rows) {
        // Rows without a new value get no statement, yet they stay in the table, where check shows
        // whether another row's UPDATE reached them.
        if (row.After) {
            const auto statement =
                std::get<cli::TSqlUpdates>(made).Update({row.Key, Need, row.Before, *row.After});
            if (const auto* error = std::get_if<cli::TSqlError>(&statement)) {
                std::cerr << error->Message << "\n";
                return false;
            }
            std::cout << std::get<std::string>(statement);
        }
    }
    return true;
}

bool Update(cli::TDialect dialect) {
    // This object supplies only the opening and closing of the transaction. WriteUpdates makes its
    // own for each table, so both tables' updates share one transaction.
    const auto made =
        cli::TSqlUpdates::Make(dialect, TextTable, NeedColumn, ValueColumn, TextKeyColumn);
    std::cout << std::get<cli::TSqlUpdates>(made).Begin();
    // Once the text table fails, the integer table is not tried, and the false result becomes exit
    // status 1 in main.
    const bool written = WriteUpdates(dialect, TextTable, TextKeyColumn, TextRows) &&
                         WriteUpdates(dialect, IntegerTable, IntegerKeyColumn, IntegerRows);
    std::cout << std::get<cli::TSqlUpdates>(made).Commit();
    return written;
}

// Names and text keys are selected in hexadecimal because some hold quotes, tabs or line breaks,
// which would upset a comparison line by line. The first column says which kind of line it is.
void Check(cli::TDialect dialect) {
    const std::string value = Name(dialect, ValueColumn);
    if (dialect == cli::TDialect::MySql || dialect == cli::TDialect::PostgreSql) {
        // Limiting the query to the current schema keeps the server's own tables and columns out
        // of the list.
        const std::string schema =
            dialect == cli::TDialect::MySql ? "DATABASE()" : "current_schema()";
        std::cout << "SELECT 'table', " << HexOf(dialect, "table_name")
                  << " FROM information_schema.tables WHERE table_schema = " << schema << ";\n"
                  << "SELECT 'column', " << HexOf(dialect, "column_name")
                  << " FROM information_schema.columns WHERE table_schema = " << schema << ";\n";
    } else {
        std::cout << "SELECT 'table', hex(name) FROM sqlite_master WHERE type = 'table';\n"
                     "SELECT 'column', hex(name) FROM pragma_table_info("
                  << TextFromHex(dialect, TextTable) << ");\n"
                  << "SELECT 'column', hex(name) FROM pragma_table_info("
                  << TextFromHex(dialect, IntegerTable) << ");\n";
    }
    std::cout << "SELECT 'text', " << HexOf(dialect, Name(dialect, TextKeyColumn)) << ", " << value
              << " FROM " << Name(dialect, TextTable) << ";\n"
              << "SELECT 'integer', " << Name(dialect, IntegerKeyColumn) << ", " << value
              << " FROM " << Name(dialect, IntegerTable) << ";\n";
}

// check's lines, in byte order, as the test sorts them.
void Expect() {
    std::vector<std::string> lines;
    for (const std::string& name : {TextTable, IntegerTable}) {
        lines.push_back("table\t" + Hex(name));
    }
    // The need and value columns appear twice because each of the two tables has them.
    for (const std::string& name :
         {TextKeyColumn, NeedColumn, ValueColumn, IntegerKeyColumn, NeedColumn, ValueColumn}) {
        lines.push_back("column\t" + Hex(name));
    }
    for (const TRow& row : TextRows) {
        // A row without After must still hold Before: key "1" is expected as text, 31 and 2,
        // separated by tabs.
        lines.push_back("text\t" + Hex(row.Key) + "\t" +
                        std::to_string(row.After.value_or(row.Before)));
    }
    for (const TRow& row : IntegerRows) {
        lines.push_back("integer\t" + row.Key + "\t" +
                        std::to_string(row.After.value_or(row.Before)));
    }
    // std::string compares bytes as unsigned values whatever the locale, so the order is the same
    // on every machine.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) {
        std::cout << line << "\n";
    }
}

} // namespace

// Exit status 2 means wrong arguments, 1 a refused statement or failed output, and 0 success. The
// dialect must be a known one even for expect, whose output does not depend on it.
int main(int argc, char** argv) {
    const std::optional<cli::TDialect> dialect =
        argc == 3 ? cli::DialectNamed(argv[1]) : std::nullopt;
    const std::string_view mode = argc == 3 ? argv[2] : "";
    bool done = dialect.has_value();
    if (done && mode == "setup") {
        Setup(*dialect);
    } else if (done && mode == "update") {
        done = Update(*dialect);
    } else if (done && mode == "check") {
        Check(*dialect);
    } else if (done && mode == "expect") {
        Expect();
    } else {
        std::cerr << "usage: SqlFixture " << cli::DialectNames() << " setup|update|check|expect\n";
        return 2;
    }
    // Flushing first lets a late write error, such as a full disk, show in the stream state that
    // decides the exit status.
    std::cout.flush();
    return done && std::cout ? 0 : 1;
}
