#include "tests/NamedRow.h"
#include "tests/Repeat.h"
#include "ui/Main.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

struct MessageCase : tests::TNamedRow {
    std::string text;
    std::string shown; // the text as the box names it
    // Between isolates, after a left-to-right mark at the start: only a text
    // that could turn the sentence around.
    bool isolated = false;
};

const MessageCase MessageCases[] = {
    {"short_text_whole", "abc", "abc"},
    {"201_cut_to_200", tests::Repeat("a", 201), tests::Repeat("a", 200) + "…"},
    {"controls_shown", "1\t2\n", "1\\x092\\x0A"},
    {"chinese_and_emoji_left_as_they_are", "五😀", "五😀"},
    {"hebrew_isolated", "שלום 40", "שלום 40", true},
    {"arabic_isolated", "٤٠ عدد", "٤٠ عدد", true},
    {"right_to_left_beyond_the_basic_plane_isolated", "1𐤀", "1𐤀", true},
    {"right_to_left_mark_isolated", "1\u200F2", "1\\u200F2", true},
    {"override_isolated", "\u202E12", "\\u202E12", true},
    {"isolate_isolated", "\u20661", "\\u20661", true},
    {"arabic_letter_mark_isolated", "1\u061C2", "1\\u061C2", true},
    {"pop_directional_isolate_isolated", "\u20691", "\\u20691", true},
    {"mebibyte_cut", std::string(1 << 20, '7') + "x", std::string(200, '7') + "…"},
};

class ErrorBoxMessage : public testing::TestWithParam<MessageCase> {};

// The isolates keep a right-to-left text inside its quotes; every other text
// is named with no invisible character around it. Either way the box names
// the text as core::VisibleText shows it.
TEST_P(ErrorBoxMessage, NamesTheVisibleTextIsolatedOnlyWhereItCouldTurnTheSentence) {
    const core::EConvertError error(GetParam().text);
    const std::string expected =
        GetParam().isolated
            ? "\u200E'\u2068" + GetParam().shown + "\u2069' is not a valid integer value"
            : "'" + GetParam().shown + "' is not a valid integer value";
    EXPECT_EQ(ui::ErrorBoxMessage(error), expected);
    EXPECT_EQ(error.Text(), GetParam().text) << "the exception keeps the text whole";
}

INSTANTIATE_TEST_SUITE_P(, ErrorBoxMessage, testing::ValuesIn(MessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoxMessageOfOtherErrors, IsTheirOwnMessage) {
    EXPECT_EQ(ui::ErrorBoxMessage(std::runtime_error(tests::Repeat("x", 300))),
              tests::Repeat("x", 300));
}

} // namespace
