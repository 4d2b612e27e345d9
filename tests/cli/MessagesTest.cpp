/*
 * Checks the building of message texts: filling numbered placeholders in a pattern, joining a list
 * into words, and measuring how many columns a text takes. The patterns run from a table, one test
 * per row, while the list and width checks state their expectations directly.
 */
#include "cli/Messages.h"

#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct FormatCase : tests::TNamedRow {
    const char* pattern;
    std::vector<std::string> values;
    // The text after filling. A doubled opening brace yields one brace and closing braces stay as
    // they are, so "{{0}} is {0}" with "x" gives "{0}} is x".
    const char* expected;
};

// A translation reorders the placeholders; what fills them is data, never
// a pattern of its own.
const FormatCase FormatCases[] = {
    {"in_order", "{0} takes {1} values", {"pack", "2"}, "pack takes 2 values"},
    {"reordered", "{1} 中的 {0} 不是数", {"'x'", "'need=x'"}, "'need=x' 中的 'x' 不是数"},
    {"used_twice", "{0} and {0}", {"a"}, "a and a"},
    {"value_that_looks_like_a_placeholder", "{0}: {1}", {"{1}", "%s {{"}, "{1}: %s {{"},
    {"doubled_brace", "{{0}} is {0}", {"x"}, "{0}} is x"},
    {"placeholder_without_value", "{0} {2}", {"a", "b"}, "a {2}"},
    {"unfinished_at_the_end", "ends in {", {"a"}, "ends in {"},
};

class FormatsMessage : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatsMessage, AsThePatternSays) {
    const FormatCase& row = GetParam();
    // These views point into the row's strings, which live in the test parameter and so outlast
    // the call.
    std::vector<std::string_view> values(row.values.begin(), row.values.end());
    std::string text;
    // The values go to Format as a braced list, whose length is fixed in the source, so each count
    // needs its own call. A row with three values needs a new case here.
    switch (values.size()) {
    case 1:
        text = cli::Format(row.pattern, {values[0]});
        break;
    case 2:
        text = cli::Format(row.pattern, {values[0], values[1]});
        break;
    default:
        FAIL() << "a row has one or two values";
    }
    EXPECT_EQ(text, row.expected);
}

INSTANTIATE_TEST_SUITE_P(, FormatsMessage, testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a catalogue (the tests choose no locale) the English words join.
TEST(ListOf, JoinsTheLastTwoWithTheWordOfTheList) {
    EXPECT_EQ(cli::ListOf({}, cli::TJoin::And), "");
    EXPECT_EQ(cli::ListOf({"0"}, cli::TJoin::Or), "0");
    EXPECT_EQ(cli::ListOf({"0", "1"}, cli::TJoin::Or), "0 or 1");
    // Only the last two items are joined by the word; the earlier ones are separated by commas.
    EXPECT_EQ(cli::ListOf({"mysql", "sqlite", "postgresql"}, cli::TJoin::And),
              "mysql, sqlite and postgresql");
}

// A lead the synopsis's later lines are indented under.
TEST(DisplayWidth, CountsWideCharactersTwice) {
    EXPECT_EQ(cli::DisplayWidth("usage: "), 7u);
    EXPECT_EQ(cli::DisplayWidth("用法："), 6u);
    // Two wide characters, a space and a narrow accented letter: 2 + 2 + 1 + 1 = 6 columns,
    // whatever their length in bytes.
    EXPECT_EQ(cli::DisplayWidth("職業 é"), 6u);
    EXPECT_EQ(cli::DisplayWidth(""), 0u);
}

} // namespace
