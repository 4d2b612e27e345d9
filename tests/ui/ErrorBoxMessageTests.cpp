#include "tests/NamedRow.h"
#include "ui/Main.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

std::string Repeat(std::string_view piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct ShortenCase : tests::TNamedRow {
    std::string text;
    std::string shown; // the text as the box names it
};

const ShortenCase ShortenCases[] = {
    {"short_text_whole", "abc", "abc"},
    {"exactly_200_whole", Repeat("a", 200), Repeat("a", 200)},
    {"201_cut_to_200", Repeat("a", 201), Repeat("a", 200) + "…"},
    {"chinese_counted_by_character", Repeat("五", 250), Repeat("五", 200) + "…"},
    {"emoji_counted_by_character", Repeat("😀", 201), Repeat("😀", 200) + "…"},
    {"mebibyte_cut", std::string(1 << 20, '7') + "x", std::string(200, '7') + "…"},
};

class ErrorBoxMessage : public testing::TestWithParam<ShortenCase> {};

TEST_P(ErrorBoxMessage, NamesAtMost200CharactersOfTheText) {
    const core::EConvertError error(GetParam().text);
    EXPECT_EQ(ui::ErrorBoxMessage(error),
              "'" + GetParam().shown + "' is not a valid integer value");
    EXPECT_EQ(error.Text(), GetParam().text) << "the exception keeps the text whole";
}

INSTANTIATE_TEST_SUITE_P(, ErrorBoxMessage, testing::ValuesIn(ShortenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoxMessageOfOtherErrors, IsTheirOwnMessage) {
    EXPECT_EQ(ui::ErrorBoxMessage(std::runtime_error(Repeat("x", 300))), Repeat("x", 300));
}

} // namespace
