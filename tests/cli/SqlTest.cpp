/*
 * Pins the SQL text that cli builds, by comparing strings; no database is run. Table-driven cases
 * feed names, keys and levels to TSqlUpdates::Make, then Update, Begin and Commit, and compare the
 * results with the full text or its start. Make, Update and StringLiteral return a variant of a
 * result or a TSqlError, which Value and ErrorOf below unpack. The last tests feed TKeyRegister
 * keys in line order, since what Add answers depends on the keys added before.
 */
#include "cli/Sql.h"

#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

using cli::TDialect;

// On an error this records a failure and returns an empty T instead of throwing, so the caller's
// own comparison still runs and the message is kept. On success the reference points into result:
// a caller that passes a temporary must use or copy the value within the same full expression, as
// the calls below do.
template <class T> const T& Value(const std::variant<T, cli::TSqlError>& result) {
    if (const cli::TSqlError* error = std::get_if<cli::TSqlError>(&result)) {
        ADD_FAILURE() << error->Message;
        static const T none{};
        return none;
    }
    return std::get<T>(result);
}

// An unexpected success comes back as text too, so the failed comparison shows the SQL that was
// built where an error was due.
std::string ErrorOf(const std::variant<std::string, cli::TSqlError>& result) {
    const cli::TSqlError* error = std::get_if<cli::TSqlError>(&result);
    return error ? error->Message : "no error, but " + std::get<std::string>(result);
}

TEST(DialectNamed, KnowsTheFourNamesInAnyCase) {
    EXPECT_EQ(cli::DialectNamed("mysql"), TDialect::MySql);
    EXPECT_EQ(cli::DialectNamed("MySQL"), TDialect::MySql);
    EXPECT_EQ(cli::DialectNamed("sqlite"), TDialect::Sqlite);
    EXPECT_EQ(cli::DialectNamed("postgresql"), TDialect::PostgreSql);
    EXPECT_EQ(cli::DialectNamed("sqlserver"), TDialect::SqlServer);
    EXPECT_EQ(cli::DialectNamed("mariadb"), std::nullopt);
    // The name is matched whole: a trailing blank is not trimmed off, so this is an unknown
    // dialect.
    EXPECT_EQ(cli::DialectNamed("mysql "), std::nullopt);
    EXPECT_EQ(cli::DialectNamed(""), std::nullopt);
    EXPECT_EQ(cli::DialectNames(), "mysql, sqlite, postgresql and sqlserver");
    EXPECT_EQ(cli::DefaultDialect, TDialect::MySql);
}

// A whole statement of each dialect: the key compared as the column's type
// would and byte for byte, the Need and NeedLevel as read, and the check.
struct StatementCase : tests::TNamedRow {
    TDialect dialect;
    std::string table, key;
    // Holds the UPDATE with its check, which makes the script fail unless one row changed. MySQL
    // inserts NULL into a NOT NULL column, SQLite inserts the wrong count against CHECK (changed =
    // 1), PostgreSQL inserts every count against the same CHECK, and SQL Server throws. The table
    // these inserts use is the one that Begin creates.
    std::string statement;
};

// SQLite compares by type, so the key 431 is looked for both as a number and as text: IN (431,
// '431'). The key 007 is looked for only as text, since as a number it would be 7 and match
// another key. The cast that follows compares byte for byte, so '431' does not match a stored
// '0431' or a key differing only in case. A dot in the table name separates parts that are quoted
// one by one, as in "main"."items".
const StatementCase StatementCases[] = {
    {"mysql", TDialect::MySql, "items", "431",
     "UPDATE `items` SET `NeedLevel` = 2949120 WHERE `Idx` = '431'"
     " AND CAST(CONVERT(`Idx` USING utf8mb4) AS BINARY) = '431'"
     " AND `Need` = 10 AND `NeedLevel` = 2621440;\n"
     "INSERT INTO needlevel_check VALUES (IF(ROW_COUNT() = 1, 1, NULL));\n"},
    {"sqlite_integer_key_as_number_and_text", TDialect::Sqlite, "items", "431",
     "UPDATE OR ROLLBACK \"items\" SET \"NeedLevel\" = 2949120"
     " WHERE \"items\".\"Idx\" IN (431, '431')"
     " AND CAST(\"items\".\"Idx\" AS TEXT) COLLATE BINARY = '431'"
     " AND \"items\".\"Need\" = 10 AND \"items\".\"NeedLevel\" = 2621440"
     " AND NOT EXISTS (SELECT * FROM temp.needlevel_check);\n"
     "INSERT OR ROLLBACK INTO temp.needlevel_check SELECT changes() WHERE changes() <> 1;\n"},
    {"sqlite_text_key_qualified_table", TDialect::Sqlite, "main.items", "007",
     "UPDATE OR ROLLBACK \"main\".\"items\" SET \"NeedLevel\" = 2949120"
     " WHERE \"main\".\"items\".\"Idx\" = '007'"
     " AND CAST(\"main\".\"items\".\"Idx\" AS TEXT) COLLATE BINARY = '007'"
     " AND \"main\".\"items\".\"Need\" = 10 AND \"main\".\"items\".\"NeedLevel\" = 2621440"
     " AND NOT EXISTS (SELECT * FROM temp.needlevel_check);\n"
     "INSERT OR ROLLBACK INTO temp.needlevel_check SELECT changes() WHERE changes() <> 1;\n"},
    {"postgresql", TDialect::PostgreSql, "items", "431",
     "WITH changed AS (UPDATE \"items\" SET \"NeedLevel\" = 2949120 WHERE \"Idx\" = '431'"
     " AND CAST(\"Idx\" AS text) COLLATE \"C\" = '431'"
     " AND \"Need\" = '10' AND \"NeedLevel\" = '2621440'"
     " RETURNING 1) INSERT INTO pg_temp.needlevel_check SELECT count(*) FROM changed;\n"},
    {"sqlserver", TDialect::SqlServer, "dbo.items", "431",
     "UPDATE [dbo].[items] SET [NeedLevel] = 2949120 WHERE [Idx] = N'431'"
     " AND CAST(CAST([Idx] AS nvarchar(4000)) AS varbinary(8000))"
     " = CAST(N'431' AS varbinary(8000))"
     " AND [Need] = 10 AND [NeedLevel] = 2621440;\n"
     "IF @@ROWCOUNT <> 1 THROW 50000, N'an UPDATE did not change exactly one row', 1;\n"},
};

class Statement : public testing::TestWithParam<StatementCase> {};

TEST_P(Statement, NamesItsRowByKeyAndValuesAndChecksItChangedOne) {
    const StatementCase& row = GetParam();
    const auto updates = cli::TSqlUpdates::Make(row.dialect, row.table, "Need", "NeedLevel", "Idx");
    // Stops the test here on an error, as std::get in the next statement would throw. The streamed
    // message is evaluated only on failure, when the variant does hold the error.
    ASSERT_TRUE(std::holds_alternative<cli::TSqlUpdates>(updates))
        << std::get<cli::TSqlError>(updates).Message;
    // The values are the key, the Need, the level as read and the new level: 10 and 2621440 end up
    // in the WHERE clause, 2949120 in SET.
    EXPECT_EQ(Value(std::get<cli::TSqlUpdates>(updates).Update({row.key, 10, 2621440, 2949120})),
              row.statement);
}

// The empty first argument leaves the suite without a prefix. The row's name becomes part of the
// test's name, so it must be unique in its table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, Statement, testing::ValuesIn(StatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NamesCase : tests::TNamedRow {
    TDialect dialect;
    std::string table, levelColumn, keyColumn;
    // Compared as a prefix, so these rows need not repeat the key conditions and checks that
    // StatementCases covers.
    std::string start; // of the statement, up to the key
};

// Only the character that would close the quoted name is doubled: in MySQL it`em's becomes
// `it``em's` with the apostrophe left alone, and in SQL Server it]em[s becomes [it]]em[s], where
// the opening bracket stays single. The SQLite row stops before the operator, because the key 1
// used by the test gives IN there and not an equals sign.
const NamesCase NamesCases[] = {
    {"mysql_qualified_table", TDialect::MySql, "game.items", "NeedLevel", "Idx",
     "UPDATE `game`.`items` SET `NeedLevel` = 7 WHERE `Idx` = "},
    {"mysql_names_with_quotes", TDialect::MySql, "it`em's", "Need\"Level", "I`dx",
     "UPDATE `it``em's` SET `Need\"Level` = 7 WHERE `I``dx` = "},
    {"sqlite_names_with_quotes", TDialect::Sqlite, "it\"em's", "Need`Level", "I\"dx",
     "UPDATE OR ROLLBACK \"it\"\"em's\" SET \"Need`Level\" = 7 WHERE \"it\"\"em's\".\"I\"\"dx\" "},
    {"postgresql_names_with_quotes", TDialect::PostgreSql, "it\"em's", "Need", "I\"dx",
     "WITH changed AS (UPDATE \"it\"\"em's\" SET \"Need\" = 7 WHERE \"I\"\"dx\" = "},
    {"sqlserver_names_with_brackets", TDialect::SqlServer, "it]em[s", "[Need]", "Idx",
     "UPDATE [it]]em[s] SET [[Need]]] = 7 WHERE [Idx] = "},
    {"unicode_names", TDialect::MySql, "物品", "需要等级", "编号",
     "UPDATE `物品` SET `需要等级` = 7 WHERE `编号` = "},
};

class Names : public testing::TestWithParam<NamesCase> {};

TEST_P(Names, AreQuotedAsTheDialectQuotesThem) {
    const NamesCase& row = GetParam();
    const auto updates =
        cli::TSqlUpdates::Make(row.dialect, row.table, "Need", row.levelColumn, row.keyColumn);
    ASSERT_TRUE(std::holds_alternative<cli::TSqlUpdates>(updates))
        << std::get<cli::TSqlError>(updates).Message;
    // Copied into a string, because the variant that Value refers into is a temporary gone after
    // this statement. The 7 is the new level that each expected start sets.
    const std::string statement = Value(std::get<cli::TSqlUpdates>(updates).Update({"1", 1, 2, 7}));
    // substr does not throw if the statement is shorter than the expected start; the comparison
    // then fails and prints the statement whole.
    EXPECT_EQ(statement.substr(0, row.start.size()), row.start) << statement;
}

INSTANTIATE_TEST_SUITE_P(, Names, testing::ValuesIn(NamesCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LiteralCase : tests::TNamedRow {
    TDialect dialect;
    std::string text;
    std::string literal;
};

// No literal holds a backslash inside its quotes where the server may read
// one as an escape, so none reads otherwise under another mode.
const LiteralCase LiteralCases[] = {
    {"sqlite_integer_is_text", TDialect::Sqlite, "431", "'431'"},
    {"sqlite_empty", TDialect::Sqlite, "", "''"},
    {"sqlite_injection", TDialect::Sqlite, "1; DROP TABLE items", "'1; DROP TABLE items'"},
    {"sqlite_quote", TDialect::Sqlite, "'", "''''"},
    {"sqlite_backslash_is_plain", TDialect::Sqlite, "\\'", "'\\'''"},
    {"sqlite_line_breaks", TDialect::Sqlite, "a\r\nb", "'a' || char(13) || char(10) || 'b'"},
    {"sqlite_only_a_line_break", TDialect::Sqlite, "\n", "char(10)"},
    {"sqlite_unicode", TDialect::Sqlite, "屠龙刀", "'屠龙刀'"},
    {"mysql_integer_as_text", TDialect::MySql, "431", "'431'"},
    {"mysql_quote_doubled", TDialect::MySql, "it's", "'it''s'"},
    {"mysql_backslash_out_of_quotes", TDialect::MySql, "\\'",
     "CONCAT(CHAR(92 USING utf8mb4), '''')"},
    {"mysql_trailing_backslash", TDialect::MySql, "a\\", "CONCAT('a', CHAR(92 USING utf8mb4))"},
    {"mysql_injection", TDialect::MySql, "x'; DROP TABLE items; -- ",
     "'x''; DROP TABLE items; -- '"},
    {"mysql_line_breaks_and_ctrl_z", TDialect::MySql, "a\r\n\x1A",
     "CONCAT('a', CHAR(13 USING utf8mb4), CHAR(10 USING utf8mb4), CHAR(26 USING utf8mb4))"},
    {"mysql_double_quote_and_tab", TDialect::MySql, "\"\t", "'\"\t'"},
    {"mysql_unicode", TDialect::MySql, "屠龙刀😀", "'屠龙刀😀'"},
    {"postgresql_integer_as_text", TDialect::PostgreSql, "-7", "'-7'"},
    {"postgresql_backslash_out_of_quotes", TDialect::PostgreSql, "a\\", "'a' || chr(92)"},
    {"postgresql_line_break", TDialect::PostgreSql, "a\nb", "'a' || chr(10) || 'b'"},
    {"sqlserver_national_always", TDialect::SqlServer, "it's", "N'it''s'"},
    {"sqlserver_unicode", TDialect::SqlServer, "屠龙'刀", "N'屠龙''刀'"},
    {"sqlserver_backslash_before_line_break", TDialect::SqlServer, "a\\\nb",
     "N'a\\' + NCHAR(10) + N'b'"},
    {"sqlserver_unicode_line_break", TDialect::SqlServer, "刀\r\n",
     "N'刀' + NCHAR(13) + NCHAR(10)"},
    {"sqlserver_sqlcmd_variable_split", TDialect::SqlServer, "$(PATH)x", "N'$' + N'(PATH)x'"},
    {"sqlserver_dollar_alone_kept", TDialect::SqlServer, "$ ($", "N'$ ($'"},
};

class Literal : public testing::TestWithParam<LiteralCase> {};

TEST_P(Literal, HasNothingInItThatCanEndItOrReadOtherwise) {
    EXPECT_EQ(Value(cli::StringLiteral(GetParam().dialect, GetParam().text)), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(, Literal, testing::ValuesIn(LiteralCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyHoldingNul, IsRefusedInEveryDialect) {
    for (const TDialect dialect :
         {TDialect::MySql, TDialect::Sqlite, TDialect::PostgreSql, TDialect::SqlServer}) {
        // The length 3 is needed: built from the bare literal, the string would end at the NUL and
        // hold only "a". The message shows the NUL as \x00, so it stays printable.
        EXPECT_EQ(ErrorOf(cli::StringLiteral(dialect, std::string("a\0b", 3))),
                  "the key 'a\\x00b' holds a NUL character");
    }
    const auto updates =
        cli::TSqlUpdates::Make(TDialect::Sqlite, "items", "Need", "NeedLevel", "Idx");
    const cli::TSqlChange change{std::string_view("\0", 1), 1, 2, 3};
    // Update reports the same error as StringLiteral, so a bad key is refused when its statement
    // is built; Make, which sees only names, has already succeeded.
    EXPECT_EQ(ErrorOf(std::get<cli::TSqlUpdates>(updates).Update(change)),
              "the key '\\x00' holds a NUL character");
}

struct BadNamesCase : tests::TNamedRow {
    std::string table, valueColumn, keyColumn;
    std::string message;
};

// Names are refused for control characters as well as for being empty. A table name is split at
// its dots and each part must hold something, so "game." and "game..items" fail, the latter for
// SQL Server too, although that server itself accepts db..table. The explicit lengths keep the
// NULs inside the strings.
const BadNamesCase BadNamesCases[] = {
    {"nul_in_table", std::string("it\0ems", 6), "NeedLevel", "Idx",
     "the name 'it\\x00ems' holds a control character"},
    {"line_break_in_column", "items", "Need\nLevel", "Idx",
     "the name 'Need\\x0ALevel' holds a control character"},
    {"nul_in_key_column", "items", "NeedLevel", std::string("Idx\0", 4),
     "the name 'Idx\\x00' holds a control character"},
    {"empty_key_column", "items", "NeedLevel", "", "a name is empty"},
    {"empty_table", "", "NeedLevel", "Idx", "the table name '' has an empty part"},
    {"table_ends_in_dot", "game.", "NeedLevel", "Idx", "the table name 'game.' has an empty part"},
    {"table_with_two_dots", "game..items", "NeedLevel", "Idx",
     "the table name 'game..items' has an empty part"},
};

class BadNames : public testing::TestWithParam<BadNamesCase> {};

TEST_P(BadNames, AreRefusedBeforeAnyStatement) {
    const BadNamesCase& row = GetParam();
    // One message is expected for all four dialects, so the checks on names must not depend on how
    // a dialect quotes.
    for (const TDialect dialect :
         {TDialect::MySql, TDialect::Sqlite, TDialect::PostgreSql, TDialect::SqlServer}) {
        const auto updates =
            cli::TSqlUpdates::Make(dialect, row.table, "Need", row.valueColumn, row.keyColumn);
        ASSERT_TRUE(std::holds_alternative<cli::TSqlError>(updates));
        EXPECT_EQ(std::get<cli::TSqlError>(updates).Message, row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(, BadNames, testing::ValuesIn(BadNamesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Transaction, BeginsAndCommitsAsEachDialectSays) {
    const auto lines = [](TDialect dialect) {
        const auto updates = cli::TSqlUpdates::Make(dialect, "items", "Need", "NeedLevel", "Idx");
        const auto& made = std::get<cli::TSqlUpdates>(updates);
        // The dots mark the place of the updates: what stands before them comes from Begin, what
        // follows from Commit.
        return made.Begin() + "..." + made.Commit();
    };
    // The NOT NULL column is what turns the NULL inserted after a failed UPDATE into an error. The
    // table is temporary, so creating it does not commit anything, and IF NOT EXISTS accepts one
    // left in the session by an earlier run.
    EXPECT_EQ(lines(TDialect::MySql), "SET NAMES utf8mb4;\n"
                                      "CREATE TEMPORARY TABLE IF NOT EXISTS needlevel_check"
                                      " (each_update_changes_one_row INT NOT NULL);\n"
                                      "START TRANSACTION;\n"
                                      "...COMMIT;\n"
                                      "DROP TEMPORARY TABLE needlevel_check;\n");
    // The check table is created after BEGIN, so a rollback removes it as well. Any later UPDATE
    // names that table and therefore fails, instead of running on its own outside the transaction.
    // The DROP at the start clears a table left in the same connection.
    EXPECT_EQ(lines(TDialect::Sqlite),
              "DROP TABLE IF EXISTS temp.needlevel_check;\n"
              "BEGIN;\n"
              "CREATE TEMP TABLE needlevel_check"
              " (changed INTEGER CONSTRAINT each_update_changes_one_row CHECK (changed = 1));\n"
              "DELETE FROM temp.needlevel_check;\n"
              "...DROP TABLE temp.needlevel_check;\n"
              "COMMIT;\n");
    // ON_ERROR_STOP makes psql stop at the first failed statement. ON COMMIT DROP removes the
    // check table, so Commit needs no DROP of its own.
    EXPECT_EQ(lines(TDialect::PostgreSql),
              "\\set ON_ERROR_STOP on\n"
              "SET client_encoding = 'UTF8';\n"
              "BEGIN;\n"
              "CREATE TEMPORARY TABLE needlevel_check (changed bigint"
              " CONSTRAINT each_update_changes_one_row CHECK (changed = 1)) ON COMMIT DROP;\n"
              "...COMMIT;\n");
    // No check table is needed, as each statement tests @@ROWCOUNT itself. XACT_ABORT makes its
    // THROW roll back the whole transaction, and the first line tells sqlcmd to leave on an error.
    EXPECT_EQ(lines(TDialect::SqlServer),
              ":On Error exit\nSET XACT_ABORT ON;\nBEGIN TRANSACTION;\n...COMMIT;\n");
}

struct KeyClashCase : tests::TNamedRow {
    std::string first, second;
    std::string message; // empty: the keys are told apart
};

// Keys equal byte for byte get the "also" message; those equal only after ignoring case or
// trailing blanks get the longer one. Only blanks at the end are ignored: a trailing tab, a
// leading blank or an inner one keeps keys apart, and 7 and 007 differ because keys are compared
// as text.
const KeyClashCase KeyClashCases[] = {
    {"same", "1", "1", "the key '1' is also line 2's"},
    {"case", "Sword", "sword",
     "the key 'sword' is line 2's 'Sword' to a database that ignores case or trailing blanks"},
    {"trailing_blanks", "Sword", "Sword  ",
     "the key 'Sword  ' is line 2's 'Sword' to a database that ignores case or trailing blanks"},
    {"both_empty", "", "", "the key '' is also line 2's"},
    {"leading_blank_differs", "a", " a", ""},
    {"inner_blank_differs", "a b", "ab", ""},
    {"trailing_tab_differs", "a", "a\t", ""},
    {"integer_forms_differ", "7", "007", ""},
};

class KeyClash : public testing::TestWithParam<KeyClashCase> {};

TEST_P(KeyClash, IsFoundAsADatabaseMayCompareKeys) {
    cli::TKeyRegister keys;
    EXPECT_EQ(keys.Add(GetParam().first, 2, false), std::nullopt);
    const auto clash = keys.Add(GetParam().second, 3, false);
    EXPECT_EQ(clash ? cli::ClashMessage(GetParam().second, *clash) : "", GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(, KeyClash, testing::ValuesIn(KeyClashCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyClashChanged, TellsWhetherARecordOfTheKeyBeforeIsChanged) {
    cli::TKeyRegister keys;
    EXPECT_EQ(keys.Add("a", 2, false), std::nullopt);
    // The flag given here belongs to this record, while the answer speaks of the records before
    // it: only the unchanged "a" was there, hence false.
    EXPECT_FALSE(keys.Add("A", 3, true)->Changed);
    const auto third = keys.Add("a ", 4, false);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->Changed);
    EXPECT_EQ(third->Line, 2u); // the first record of the key is the one named
}

} // namespace
