/*
 * Checks how a delimited record is split into fields, how a field is quoted for output, how the
 * delimiter is picked from a header line and how a line end is taken off. Splitting runs from a
 * table, one test per row, with the row's name as the test's name. The other three get direct
 * expectations, and no state passes from one test to another.
 */
#include "cli/Csv.h"

#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct SplitCase : tests::TNamedRow {
    std::string record;
    char delimiter;
    std::vector<std::string> fields;
};

const SplitCase SplitCases[] = {
    {"plain", "a,b,c", ',', {"a", "b", "c"}},
    {"empty_fields_kept", ",,", ',', {"", "", ""}},
    {"empty_record_is_one_field", "", ',', {""}},
    {"quoted_delimiter", R"("a,b",c)", ',', {"a,b", "c"}},
    {"doubled_quote", R"("say ""hi""",x)", ',', {R"(say "hi")", "x"}},
    {"line_break_inside_quotes", "\"two\r\nlines\",x", ',', {"two\r\nlines", "x"}},
    {"blanks_kept", " a , b ", ',', {" a ", " b "}},
    {"quote_inside_unquoted_field_kept", R"(a"b,c)", ',', {R"(a"b)", "c"}},
    {"text_after_closing_quote_kept", R"("a"b,c)", ',', {"ab", "c"}},
    {"tab_separated", "a\tb,c\td", '\t', {"a", "b,c", "d"}},
    {"semicolons", "1;\"2;3\"", ';', {"1", "2;3"}},
};

class SplitFields : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFields, TakesOffQuotesAndKeepsEverythingElse) {
    // Starts with four entries, more than any row expects, so a split that appended or left old
    // entries standing would fail the comparison.
    std::vector<std::string> fields{"left over", "from", "before", "and more"};
    cli::SplitFields(GetParam().record, GetParam().delimiter, fields);
    EXPECT_EQ(fields, GetParam().fields);
}

// GoogleTest needs row names that are unique and made of letters, digits and underscores, as they
// become part of the test names.
INSTANTIATE_TEST_SUITE_P(, SplitFields, testing::ValuesIn(SplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The delimiter in use decides: a tab needs quotes in a tab-separated file but not in a
// comma-separated one.
TEST(QuoteField, QuotesOnlyWhereTheFormatNeedsIt) {
    EXPECT_EQ(cli::QuoteField("需要职业与等级", ','), "需要职业与等级");
    EXPECT_EQ(cli::QuoteField("a\tb", ','), "a\tb");
    EXPECT_EQ(cli::QuoteField("a\tb", '\t'), "\"a\tb\"");
    EXPECT_EQ(cli::QuoteField("a,b", ','), "\"a,b\"");
    EXPECT_EQ(cli::QuoteField(R"(say "hi")", ';'), R"("say ""hi""")");
    EXPECT_EQ(cli::QuoteField("two\nlines", ','), "\"two\nlines\"");
}

TEST(DetectDelimiter, TakesTheOneTheHeaderUsesMostOutsideQuotes) {
    EXPECT_EQ(cli::DetectDelimiter("Id,Name,Need,NeedLevel\r\n"), ',');
    EXPECT_EQ(cli::DetectDelimiter("Id;Name;Need\n"), ';');
    EXPECT_EQ(cli::DetectDelimiter("Id\tName, long\tNeed\n"), '\t');
    // The two semicolons are inside quotes and don't count, so the single comma wins.
    EXPECT_EQ(cli::DetectDelimiter("\"a;b;c\",Need\n"), ',');
    // With no candidate in the header, the comma is the fallback.
    EXPECT_EQ(cli::DetectDelimiter("Need\n"), ',');
}

TEST(WithoutLineEnd, TakesOffEitherLineEnd) {
    EXPECT_EQ(cli::WithoutLineEnd("a,b\r\n"), "a,b");
    EXPECT_EQ(cli::WithoutLineEnd("a,b\n"), "a,b");
    EXPECT_EQ(cli::WithoutLineEnd("a,b"), "a,b");
    // A CR counts as part of the line end only when an LF follows it.
    EXPECT_EQ(cli::WithoutLineEnd("a,b\r"), "a,b\r");
}

} // namespace
