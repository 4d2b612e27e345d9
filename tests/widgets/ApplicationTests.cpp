/*
 * Checks how a window title is derived from an executable's path, when an error message gains a
 * full stop, and where long runs of characters are broken. Each rule has a row struct, a table of
 * rows and a parameterised fixture, and its test body makes one call and compares the result with
 * the row. ValuesIn turns each row into a test of its own, so a new case needs only a new row. The
 * tests share no state and can run in any order.
 */
#include "tests/NamedRow.h"
#include "tests/Repeat.h"
#include "widgets/Application.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TitleCase : tests::TNamedRow {
    const char* path;
    const char* title;
};

// The directory goes first, then everything from the name's first full stop:
// "C:\TOOLS\TESSOLVA.EXE" leaves "TESSOLVA". The first character keeps its case and the rest turn
// lower case, which gives "Tessolva".
const TitleCase TitleCases[] = {
    {"windows_exe", "C:\\Program Files\\Tessolva\\Tessolva.exe", "Tessolva"},
    {"upper_case_name", "C:\\TOOLS\\TESSOLVA.EXE", "Tessolva"},
    {"linux_program", "/usr/bin/Tessolva", "Tessolva"},
    {"lower_case_first_stays", "/opt/tessolva", "tessolva"},
    {"cut_at_first_full_stop", "D:\\my.calc.exe", "my"},
    {"dot_in_directory_only", "/home/a.b/NeedCalc", "Needcalc"},
    {"forward_slashes_on_windows", "C:/x/NeedLevel.exe", "Needlevel"},
    {"chinese_name", "C:\\计算器.exe", "计算器"},
    // Unicode's simple lower case, the same table on every build.
    {"accented_capital", "C:\\CAFÉ.exe", "Café"},
    {"fullwidth_letters", "/opt/ＴＥＳＴ", "Ｔｅｓｔ"},
    {"greek_and_cyrillic", "/opt/ΑΘΗΝΑ-МОСКВА", "Αθηνα-москва"},
    {"dotted_capital_i_is_simply_i", "/opt/DİYAR", "Diyar"},
    {"titlecase_digraph", "/opt/Aǅ", "Aǆ"},
    {"outside_the_basic_plane", "/opt/A𐐀𞤀", "A𐐨𞤢"},
    {"first_character_kept_as_it_is", "/opt/ÉCOLE", "École"},
    {"lower_case_and_uncased_unchanged", "/opt/Aß ǉ 1_五", "Aß ǉ 1_五"},
};

class TitleRule : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, ComesFromTheExecutableName) {
    EXPECT_EQ(widgets::TitleFromExecutablePath(GetParam().path), GetParam().title);
}

// The row's name becomes the last part of the test's name, so it must be unique within its table
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, TitleRule, testing::ValuesIn(TitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoxTextCase : tests::TNamedRow {
    const char* message;
    const char* text;
};

// The order is that of character codes: "," is 0x2C and "!" 0x21, below the full stop's 0x2E, so
// they end the message as they are, while "/" at 0x2F gains one. An empty message has no last
// character and stays empty.
const BoxTextCase BoxTextCases[] = {
    {"letter_gets_full_stop", "'abc' is not a valid integer value",
     "'abc' is not a valid integer value."},
    {"full_stop_stays_single", "Done.", "Done."},
    {"characters_before_full_stop_unchanged", "Why!", "Why!"},
    {"comma_sorts_before_full_stop", "a,", "a,"},
    {"slash_sorts_after_full_stop", "a/", "a/."},
    {"chinese_last_character", "错误", "错误."},
    {"empty_message", "", ""},
};

class ErrorBoxText : public testing::TestWithParam<BoxTextCase> {};

TEST_P(ErrorBoxText, AddsAFullStopAfterCharactersSortingAfterIt) {
    EXPECT_EQ(widgets::ErrorBoxText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(, ErrorBoxText, testing::ValuesIn(BoxTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BreakCase : tests::TNamedRow {
    std::string text;
    std::string broken; // with "|" as the break
};

// A break comes only when a 33rd character follows in the same run: 70 sevens become 32, 32 and 6.
// Twenty, a blank and twenty make 41 characters but no break, as the count starts again after the
// blank.
const BreakCase BreakCases[] = {
    {"short_run_unchanged", "'abc' is not a valid integer value",
     "'abc' is not a valid integer value"},
    {"run_of_exactly_the_limit_unchanged", tests::Repeat("7", 32), tests::Repeat("7", 32)},
    {"one_past_the_limit_broken", tests::Repeat("7", 33), tests::Repeat("7", 32) + "|7"},
    {"long_run_broken_every_32", tests::Repeat("7", 70),
     tests::Repeat("7", 32) + "|" + tests::Repeat("7", 32) + "|777777"},
    {"blank_starts_a_new_run", tests::Repeat("7", 20) + " " + tests::Repeat("7", 20),
     tests::Repeat("7", 20) + " " + tests::Repeat("7", 20)},
    {"line_break_starts_a_new_run", tests::Repeat("7", 30) + "\n" + tests::Repeat("7", 30),
     tests::Repeat("7", 30) + "\n" + tests::Repeat("7", 30)},
    {"counted_by_character_never_inside_one", tests::Repeat("五", 33),
     tests::Repeat("五", 32) + "|五"},
    {"emoji_kept_whole", tests::Repeat("😀", 33), tests::Repeat("😀", 32) + "|😀"},
};

class BreakLongRuns : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakLongRuns, GivesEveryLongRunABreak) {
    // No input row holds a "|", so each one in the result is a break that was put in.
    EXPECT_EQ(widgets::BreakLongRuns(GetParam().text, "|"), GetParam().broken);
}

INSTANTIATE_TEST_SUITE_P(, BreakLongRuns, testing::ValuesIn(BreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
