#include "tests/NamedRow.h"
#include "tests/Repeat.h"
#include "ui/Main.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

struct MessageCase : tests::TNamedRow {
    std::string text;
    std::string shown; // the text as the box names it, inside its isolates
};

const MessageCase MessageCases[] = {
    {"short_text_whole", "abc", "abc"},
    {"201_cut_to_200", tests::Repeat("a", 201), tests::Repeat("a", 200) + "…"},
    {"controls_shown", "1\t2\n", "1\\x092\\x0A"},
    {"right_to_left_text_kept", "שלום 40", "שלום 40"},
    {"mebibyte_cut", std::string(1 << 20, '7') + "x", std::string(200, '7') + "…"},
};

class ErrorBoxMessage : public testing::TestWithParam<MessageCase> {};

// The isolates keep the user's text from turning the sentence around; what
// they hold is the text as core::VisibleText shows it.
TEST_P(ErrorBoxMessage, NamesTheVisibleTextIsolated) {
    const core::EConvertError error(GetParam().text);
    EXPECT_EQ(ui::ErrorBoxMessage(error),
              "'\u2068" + GetParam().shown + "\u2069' is not a valid integer value");
    EXPECT_EQ(error.Text(), GetParam().text) << "the exception keeps the text whole";
}

INSTANTIATE_TEST_SUITE_P(, ErrorBoxMessage, testing::ValuesIn(MessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoxMessageOfOtherErrors, IsTheirOwnMessage) {
    EXPECT_EQ(ui::ErrorBoxMessage(std::runtime_error(tests::Repeat("x", 300))),
              tests::Repeat("x", 300));
}

} // namespace
