/*
 * Checks how core::VisibleText makes a text fit to be shown. Control characters, bidirectional
 * controls, line separators and bytes that are not valid UTF-8 come out as written escapes, and
 * other characters pass unchanged. The result is cut after 200 characters, or after the number the
 * caller gives, and an ellipsis marks the cut.
 */
#include "core/VisibleText.h"

#include "tests/NamedRow.h"
#include "tests/Repeat.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

struct VisibleCase : tests::TNamedRow {
    std::string text;
    std::string shown;
};

const VisibleCase VisibleCases[] = {
    {"plain_text_unchanged", "abc 五 😀", "abc 五 😀"},
    {"empty", "", ""},
    {"nul", "1\0002"s, "1\\x002"},
    {"tab_line_feed_return", "a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
    {"escape_and_delete", "\x1B[31m\x7F", "\\x1B[31m\\x7F"},
    {"c1_controls", "\u0080\u0085\u009F", "\\u0080\\u0085\\u009F"},
    {"latin1_letter_after_c1_kept", "\u00A0é", "\u00A0é"},
    {"bidi_overrides_and_isolates", "\u202Eab\u202C\u2066c\u2069",
     "\\u202Eab\\u202C\\u2066c\\u2069"},
    {"bidi_marks", "\u200E\u200F\u061C", "\\u200E\\u200F\\u061C"},
    {"line_and_paragraph_separators", "a\u2028b\u2029", "a\\u2028b\\u2029"},
    {"right_to_left_letters_kept", "שלום 40", "שלום 40"},
    {"invalid_byte",
     "1\xFF"
     "2",
     "1\\xFF2"},
    {"lone_continuation_byte", "\x80", "\\x80"},
    {"truncated_sequence_then_ascii",
     "\xE4\xB8"
     "a",
     "\\xE4\\xB8a"},
    {"overlong_slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"overlong_three_bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
    {"surrogate_half_as_utf16_reads_it", "\xED\xA0\x80", "\\uD800"},
    {"beyond_unicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"largest_code_point_kept", "\U0010FFFF", "\U0010FFFF"},
    {"exactly_200_whole", tests::Repeat("a", 200), tests::Repeat("a", 200)},
    {"201_cut_to_200", tests::Repeat("a", 201), tests::Repeat("a", 200) + "…"},
    {"chinese_counted_by_character", tests::Repeat("五", 250), tests::Repeat("五", 200) + "…"},
    {"an_escape_counts_as_one_character", tests::Repeat("\t", 201),
     tests::Repeat("\\x09", 200) + "…"},
    {"an_invalid_byte_counts_as_one", tests::Repeat("\xFF", 201),
     tests::Repeat("\\xFF", 200) + "…"},
    {"mebibyte_cut", std::string(1 << 20, '7'), std::string(200, '7') + "…"},
};

class VisibleText : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleText, ShowsEveryCharacterThatWouldActInstead) {
    EXPECT_EQ(core::VisibleText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(, VisibleText, testing::ValuesIn(VisibleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleTextLimit, IsTheCallersToChoose) {
    // The ellipsis comes on top of the limit, and a text of exactly the limit's length gets none.
    EXPECT_EQ(core::VisibleText("abcdef", 3), "abc…");
    EXPECT_EQ(core::VisibleText("abc", 3), "abc");
}

} // namespace
