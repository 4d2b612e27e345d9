#include "cli/Sql.h"

#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using cli::TDialect;

template <class T> const T& Value(const std::variant<T, cli::TSqlError>& result) {
    if (const cli::TSqlError* error = std::get_if<cli::TSqlError>(&result)) {
        ADD_FAILURE() << error->Message;
        static const T none{};
        return none;
    }
    return std::get<T>(result);
}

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
    EXPECT_EQ(cli::DialectNamed("mysql "), std::nullopt);
    EXPECT_EQ(cli::DialectNamed(""), std::nullopt);
    EXPECT_EQ(cli::DialectNames(), "mysql, sqlite, postgresql and sqlserver");
    EXPECT_EQ(cli::DefaultDialect, TDialect::MySql);
}

struct StatementCase : tests::TNamedRow {
    TDialect dialect;
    std::string table, valueColumn, keyColumn, key;
    int32_t value;
    std::string statement;
};

const StatementCase StatementCases[] = {
    {"mysql", TDialect::MySql, "items", "NeedLevel", "Idx", "431", 2949120,
     "UPDATE `items` SET `NeedLevel` = 2949120 WHERE `Idx` = '431';\n"},
    {"sqlite_integer_key_as_number", TDialect::Sqlite, "items", "NeedLevel", "Idx", "431", 2949120,
     "UPDATE \"items\" SET \"NeedLevel\" = 2949120 WHERE \"items\".\"Idx\" = 431;\n"},
    {"postgresql", TDialect::PostgreSql, "items", "NeedLevel", "Idx", "431", -65534,
     "UPDATE \"items\" SET \"NeedLevel\" = -65534 WHERE \"Idx\" = '431';\n"},
    {"sqlserver", TDialect::SqlServer, "items", "NeedLevel", "Idx", "431", -2147483648,
     "UPDATE [items] SET [NeedLevel] = -2147483648 WHERE [Idx] = '431';\n"},
    {"mysql_qualified_table", TDialect::MySql, "game.items", "NeedLevel", "Idx", "1", 1,
     "UPDATE `game`.`items` SET `NeedLevel` = 1 WHERE `Idx` = '1';\n"},
    {"sqlite_qualified_table_qualifies_key", TDialect::Sqlite, "main.items", "NeedLevel", "Idx",
     "1", 1,
     "UPDATE \"main\".\"items\" SET \"NeedLevel\" = 1 WHERE \"main\".\"items\".\"Idx\" = 1;\n"},
    {"sqlserver_qualified_table", TDialect::SqlServer, "dbo.items", "NeedLevel", "Idx", "1", 1,
     "UPDATE [dbo].[items] SET [NeedLevel] = 1 WHERE [Idx] = '1';\n"},
    {"mysql_names_with_quotes", TDialect::MySql, "it`em's", "Need\"Level", "I`dx", "1", 7,
     "UPDATE `it``em's` SET `Need\"Level` = 7 WHERE `I``dx` = '1';\n"},
    {"sqlite_names_with_quotes", TDialect::Sqlite, "it\"em's", "Need`Level", "I\"dx", "1", 7,
     "UPDATE \"it\"\"em's\" SET \"Need`Level\" = 7 WHERE \"it\"\"em's\".\"I\"\"dx\" = 1;\n"},
    {"postgresql_names_with_quotes", TDialect::PostgreSql, "it\"em's", "Need", "I\"dx", "1", 7,
     "UPDATE \"it\"\"em's\" SET \"Need\" = 7 WHERE \"I\"\"dx\" = '1';\n"},
    {"sqlserver_names_with_brackets", TDialect::SqlServer, "it]em[s", "[Need]", "Idx", "1", 7,
     "UPDATE [it]]em[s] SET [[Need]]] = 7 WHERE [Idx] = '1';\n"},
    {"unicode_names", TDialect::MySql, "物品", "需要等级", "编号", "1", 7,
     "UPDATE `物品` SET `需要等级` = 7 WHERE `编号` = '1';\n"},
};

class Statement : public testing::TestWithParam<StatementCase> {};

TEST_P(Statement, QuotesEveryNameAsTheDialectDoes) {
    const StatementCase& row = GetParam();
    const auto updates =
        cli::TSqlUpdates::Make(row.dialect, row.table, row.valueColumn, row.keyColumn);
    ASSERT_TRUE(std::holds_alternative<cli::TSqlUpdates>(updates))
        << std::get<cli::TSqlError>(updates).Message;
    EXPECT_EQ(Value(std::get<cli::TSqlUpdates>(updates).Update(row.key, row.value)), row.statement);
}

INSTANTIATE_TEST_SUITE_P(, Statement, testing::ValuesIn(StatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase : tests::TNamedRow {
    TDialect dialect;
    std::string key;
    std::string literal;
};

const KeyCase KeyCases[] = {
    {"sqlite_integer", TDialect::Sqlite, "431", "431"},
    {"sqlite_negative_integer", TDialect::Sqlite, "-5", "-5"},
    {"sqlite_int64_ends", TDialect::Sqlite, "-9223372036854775808", "-9223372036854775808"},
    {"sqlite_past_int64", TDialect::Sqlite, "9223372036854775808", "'9223372036854775808'"},
    {"sqlite_zero", TDialect::Sqlite, "0", "0"},
    {"sqlite_leading_zero_is_text", TDialect::Sqlite, "007", "'007'"},
    {"sqlite_minus_zero_is_text", TDialect::Sqlite, "-0", "'-0'"},
    {"sqlite_plus_is_text", TDialect::Sqlite, "+5", "'+5'"},
    {"sqlite_blank_is_text", TDialect::Sqlite, " 5", "' 5'"},
    {"sqlite_minus_alone_is_text", TDialect::Sqlite, "-", "'-'"},
    {"sqlite_hexadecimal_is_text", TDialect::Sqlite, "0x10", "'0x10'"},
    {"sqlite_empty", TDialect::Sqlite, "", "''"},
    {"sqlite_injection", TDialect::Sqlite, "1; DROP TABLE items", "'1; DROP TABLE items'"},
    {"sqlite_quote", TDialect::Sqlite, "'", "''''"},
    {"sqlite_backslash_is_plain", TDialect::Sqlite, "\\'", "'\\'''"},
    {"sqlite_line_breaks", TDialect::Sqlite, "a\r\nb", "'a' || char(13) || char(10) || 'b'"},
    {"sqlite_only_a_line_break", TDialect::Sqlite, "\n", "char(10)"},
    {"sqlite_unicode", TDialect::Sqlite, "屠龙刀", "'屠龙刀'"},
    {"mysql_integer_as_text", TDialect::MySql, "431", "'431'"},
    {"mysql_quote_doubled", TDialect::MySql, "it's", "'it''s'"},
    {"mysql_backslash_doubled", TDialect::MySql, "\\'", "'\\\\'''"},
    {"mysql_trailing_backslash", TDialect::MySql, "a\\", "'a\\\\'"},
    {"mysql_injection", TDialect::MySql, "x'; DROP TABLE items; -- ",
     "'x''; DROP TABLE items; -- '"},
    {"mysql_line_breaks_and_ctrl_z", TDialect::MySql, "a\r\n\x1A", "'a\\r\\n\\Z'"},
    {"mysql_double_quote_and_tab", TDialect::MySql, "\"\t", "'\"\t'"},
    {"mysql_unicode", TDialect::MySql, "屠龙刀😀", "'屠龙刀😀'"},
    {"postgresql_integer_as_text", TDialect::PostgreSql, "-7", "'-7'"},
    {"postgresql_backslash_is_plain", TDialect::PostgreSql, "a\\", "'a\\'"},
    {"postgresql_line_break", TDialect::PostgreSql, "a\nb", "'a' || chr(10) || 'b'"},
    {"sqlserver_ascii", TDialect::SqlServer, "it's", "'it''s'"},
    {"sqlserver_unicode_national", TDialect::SqlServer, "屠龙'刀", "N'屠龙''刀'"},
    {"sqlserver_backslash_before_line_break", TDialect::SqlServer, "a\\\nb",
     "'a\\' + NCHAR(10) + 'b'"},
    {"sqlserver_unicode_line_break", TDialect::SqlServer, "刀\r\n",
     "N'刀' + NCHAR(13) + NCHAR(10)"},
    {"sqlserver_sqlcmd_variable_split", TDialect::SqlServer, "$(PATH)x", "'$' + '(PATH)x'"},
    {"sqlserver_dollar_alone_kept", TDialect::SqlServer, "$ ($", "'$ ($'"},
};

class Key : public testing::TestWithParam<KeyCase> {};

TEST_P(Key, IsALiteralNothingInItCanEnd) {
    EXPECT_EQ(Value(cli::KeyLiteral(GetParam().dialect, GetParam().key)), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(, Key, testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyHoldingNul, IsRefusedInEveryDialect) {
    for (const TDialect dialect :
         {TDialect::MySql, TDialect::Sqlite, TDialect::PostgreSql, TDialect::SqlServer}) {
        EXPECT_EQ(ErrorOf(cli::KeyLiteral(dialect, std::string("a\0b", 3))),
                  "the key 'a\\x00b' holds a NUL character");
    }
    const auto updates = cli::TSqlUpdates::Make(TDialect::Sqlite, "items", "NeedLevel", "Idx");
    EXPECT_EQ(ErrorOf(std::get<cli::TSqlUpdates>(updates).Update(std::string("\0", 1), 1)),
              "the key '\\x00' holds a NUL character");
}

struct BadNamesCase : tests::TNamedRow {
    std::string table, valueColumn, keyColumn;
    std::string message;
};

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
    for (const TDialect dialect :
         {TDialect::MySql, TDialect::Sqlite, TDialect::PostgreSql, TDialect::SqlServer}) {
        const auto updates =
            cli::TSqlUpdates::Make(dialect, row.table, row.valueColumn, row.keyColumn);
        ASSERT_TRUE(std::holds_alternative<cli::TSqlError>(updates));
        EXPECT_EQ(std::get<cli::TSqlError>(updates).Message, row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(, BadNames, testing::ValuesIn(BadNamesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Transaction, BeginsAndCommitsAsEachDialectSays) {
    const auto lines = [](TDialect dialect) {
        const auto updates = cli::TSqlUpdates::Make(dialect, "items", "NeedLevel", "Idx");
        const auto& made = std::get<cli::TSqlUpdates>(updates);
        return made.Begin() + "..." + made.Commit();
    };
    EXPECT_EQ(lines(TDialect::MySql), "SET NAMES utf8mb4;\nSTART TRANSACTION;\n...COMMIT;\n");
    EXPECT_EQ(lines(TDialect::Sqlite), "BEGIN;\n...COMMIT;\n");
    EXPECT_EQ(lines(TDialect::PostgreSql), "SET client_encoding = 'UTF8';\n"
                                           "SET standard_conforming_strings = on;\n"
                                           "BEGIN;\n...COMMIT;\n");
    EXPECT_EQ(lines(TDialect::SqlServer), "BEGIN TRANSACTION;\n...COMMIT;\n");
}

} // namespace
