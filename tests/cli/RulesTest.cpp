/*
 * Checks the rule language by tables. A rule's text goes through cli::ParseRule, which hands back
 * either the parsed rule or the reason for refusing it, and both outcomes are compared with the
 * row. Parsed rules are then run as an ordered list: cli::FirstMatch picks the earliest one that
 * fits a subject made of line, need and two halves, and cli::Apply gives the halves that result.
 * cli::ParseHalf is held to the limits and messages of an assignment inside a rule. Each table row
 * carries a name that ends up in its test's name, so a failing row can be told from its
 * neighbours.
 */
#include "cli/Rules.h"

#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using cli::TRange;

// The minus is applied to the literal 2147483648, which is one more than an int32_t can hold, so
// the literal has to be 64 bits wide.
constexpr int64_t Int32Min = -2147483648LL;
constexpr int64_t Int32Max = 2147483647LL;

// Rows are filled by position: the name for the base, then the text, the three conditions and the
// two assignments. An empty optional means the rule must come out without that condition or
// assignment, which is not the same as a condition or assignment of 0.
struct RuleCase : tests::TNamedRow {
    std::string text;
    std::optional<TRange> need, low, high;
    std::optional<uint16_t> setLow, setHigh;
    // It stands last so that a row without this condition can end after setHigh.
    std::optional<TRange> line = {}; // most rules have no condition on the line
};

// A single number is kept as a range with equal ends, so need=10 becomes {10, 10}. The number
// forms are pinned here too: $2C is 44, 0x64 is 100 and x78 is 120, while +010 is 10 and not the
// octal 8. Blanks may stand on either side of '=' and of '..', so "2 .. $10" is one range, 2 to
// 16.
const RuleCase RuleCases[] = {
    {"the_issue_s_first",
     "need=10 low=0 high=40 => high=45",
     TRange{10, 10},
     TRange{0, 0},
     TRange{40, 40},
     {},
     45},
    {"the_issue_s_second",
     "need=44 high=100 => high=120",
     TRange{44, 44},
     {},
     TRange{100, 100},
     {},
     120},
    {"ranges_inclusive",
     "need=10..12 high=1..65535 => low=3",
     TRange{10, 12},
     {},
     TRange{1, 65535},
     3,
     {}},
    {"one_value_range", "low=5..5 => low=6", {}, TRange{5, 5}, {}, 6, {}},
    {"no_condition_matches_all", "=> low=1 high=2", {}, {}, {}, 1, 2},
    {"no_blanks_around_arrow", "high=40=>high=45", {}, {}, TRange{40, 40}, {}, 45},
    {"tabs_and_extra_blanks", "\t need=1 \t  =>  low=2 ", TRange{1, 1}, {}, {}, 2, {}},
    {"names_in_any_case", "Need=1 HIGH=2 => Low=3", TRange{1, 1}, {}, TRange{2, 2}, 3, {}},
    {"negative_need_range", "need=-5..-1 => low=0", TRange{-5, -1}, {}, {}, 0, {}},
    {"need_at_int32_ends",
     "need=-2147483648..2147483647 => high=0",
     TRange{Int32Min, Int32Max},
     {},
     {},
     {},
     0},
    {"halves_at_their_ends",
     "low=0..65535 => low=65535 high=0",
     {},
     TRange{0, 65535},
     {},
     65535,
     0},
    {"hexadecimal_as_the_calculator_reads_it",
     "need=$2C high=0x64 => high=x78",
     TRange{44, 44},
     {},
     TRange{100, 100},
     {},
     120},
    {"plus_sign_and_leading_zeros", "need=+010 => low=007", TRange{10, 10}, {}, {}, 7, {}},
    {"blanks_around_equals",
     "need = 10 low= 0 high =40 => high = 45",
     TRange{10, 10},
     TRange{0, 0},
     TRange{40, 40},
     {},
     45},
    {"tabs_around_equals", "need\t=\t1 =>\tlow\t=2", TRange{1, 1}, {}, {}, 2, {}},
    {"blanks_around_range_mark",
     "need = 10 .. 12 high=1 ..65535 => low=3",
     TRange{10, 12},
     {},
     TRange{1, 65535},
     3,
     {}},
    {"arrow_right_after_range", "high=1..2=>low=1", {}, {}, TRange{1, 2}, 1, {}},
    {"hand_edit_of_one_record", "line=57 => low=1 high=45", {}, {}, {}, 1, 45, TRange{57, 57}},
    {"lines_as_a_range_with_other_conditions",
     "LINE = 2 .. $10 need=10 => high=0",
     TRange{10, 10},
     {},
     {},
     {},
     0,
     TRange{2, 16}},
    {"line_at_its_ends", "line=1..2147483647 => low=0", {}, {}, {}, 0, {}, TRange{1, Int32Max}},
};

class ParsesRule : public testing::TestWithParam<RuleCase> {};

// An ASSERT leaves only the function it stands in, so a mismatch here ends this one comparison and
// the caller still checks its other ranges. The function must return void for ASSERT_EQ to compile
// in it.
void ExpectRange(const std::optional<TRange>& actual, const std::optional<TRange>& expected,
                 const char* what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    // Past the assertion both sides are present or both are empty, so testing one of them is
    // enough before reading through either.
    if (expected) {
        EXPECT_EQ(actual->First, expected->First) << what;
        EXPECT_EQ(actual->Last, expected->Last) << what;
    }
}

TEST_P(ParsesRule, IntoItsConditionsAndAssignments) {
    const RuleCase& row = GetParam();
    const auto parsed = cli::ParseRule(row.text);
    // The streamed part runs only when the assertion fails, and then the variant holds the reason.
    // Evaluated on success, std::get would throw std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<cli::TRule>(parsed)) << std::get<std::string>(parsed);
    const cli::TRule& rule = std::get<cli::TRule>(parsed);
    // The rule keeps its text exactly as given, with the outer blanks, tabs and letter case that
    // parsing passes over.
    EXPECT_EQ(rule.Text, row.text);
    ExpectRange(rule.Need, row.need, "need");
    ExpectRange(rule.Low, row.low, "low");
    ExpectRange(rule.High, row.high, "high");
    ExpectRange(rule.Line, row.line, "line");
    EXPECT_EQ(rule.SetLow, row.setLow);
    EXPECT_EQ(rule.SetHigh, row.setHigh);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within the suite, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(, ParsesRule, testing::ValuesIn(RuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reason is compared whole, so a change in the wording of a message has to be made here as
// well.
struct BadRuleCase : tests::TNamedRow {
    std::string text;
    std::string reason;
};

// Messages quote the offending term with its inner blanks, and a control character is shown as an
// escape such as \x1B. A blank ends a term unless it touches '=' or '..': "need=1 0" leaves a
// second term, '0', which is no condition, while "need= low=1" takes 'low=1' as the value of need.
// A range is split at its first '..', so 1..2..3 fails on '2..3'. A number too long for 64 bits
// gets the same out-of-range message as one just past the limit.
const BadRuleCase BadRuleCases[] = {
    {"empty", " ", "the rule is empty"},
    {"no_arrow", "need=10 high=45", "no '=>' between the conditions and what they set"},
    {"two_arrows", "need=1 => low=2 => low=3", "more than one '=>'"},
    {"nothing_assigned", "need=10 high=40 =>", "nothing to set after '=>': give low= or high="},
    {"unknown_condition", "level=40 => high=45",
     "'level=40' is no condition: the conditions are need=, low=, high= and line="},
    {"term_without_value_sign", "need 10 => high=45", "no '=' after 'need'"},
    {"name_alone_before_arrow", "need => low=1", "no '=' after 'need'"},
    {"assignment_without_value_sign", "=> high 45", "no '=' after 'high'"},
    {"unknown_word_without_value_sign", "level 40 => high=45",
     "'level' is no condition: the conditions are need=, low=, high= and line="},
    {"unknown_condition_with_blanks", "level = 40 => high=45",
     "'level = 40' is no condition: the conditions are need=, low=, high= and line="},
    {"equals_without_name", "need=1 = 5 => low=0",
     "'= 5' is no condition: the conditions are need=, low=, high= and line="},
    {"blank_inside_name", "hi gh=40 => low=0",
     "'hi' is no condition: the conditions are need=, low=, high= and line="},
    {"blank_inside_number", "need=1 0 => low=0",
     "'0' is no condition: the conditions are need=, low=, high= and line="},
    {"blank_inside_range_mark", "need=1. .2 => low=0", "'1.' in 'need=1.' is not a number"},
    {"blank_inside_arrow", "need=10 = > high=45",
     "no '=>' between the conditions and what they set"},
    {"arrow_alone", "=>", "nothing to set after '=>': give low= or high="},
    {"arrow_doubled", "need=1 =>=> low=2", "more than one '=>'"},
    {"equals_doubled", "need==5 => low=0", "'=5' in 'need==5' is not a number"},
    {"need_alone_as_assignment", "=> need", "'need' is no assignment: set low= or high="},
    {"need_assigned_with_blanks", "=> need = 11", "'need = 11': only low= or high= can be set"},
    {"unknown_assignment", "need=10 => level=45", "'level=45' is no assignment: set low= or high="},
    {"need_assigned", "need=10 => need=11", "'need=11': only low= or high= can be set"},
    {"condition_twice", "high=40 need=1 high=41 => low=0", "two conditions on high"},
    {"condition_twice_in_other_case_and_blanks", "need=1 NEED = 2 => low=0",
     "two conditions on need"},
    {"assignment_twice_with_blanks", "=> low = 1 low=2", "low is set twice"},
    {"assignment_twice", "=> high=1 low=2 HIGH=3", "high is set twice"},
    {"empty_value", "need= => low=1", "'need=' has no value"},
    {"empty_value_with_blanks", "need = \t=> low=1", "'need =' has no value"},
    {"empty_value_at_the_end", "=> low =", "'low =' has no value"},
    {"empty_value_before_next_condition", "need= low=1 => high=2",
     "'low=1' in 'need= low=1' is not a number"},
    {"backwards_range", "high=40..10 => high=45",
     "the range '40..10' is empty: it ends below its start"},
    {"backwards_range_with_blanks", "high=40 .. 10 => high=45",
     "the range '40 .. 10' is empty: it ends below its start"},
    {"half_of_range_missing", "high=40.. => high=45", "'' in 'high=40..' is not a number"},
    {"end_of_range_missing_with_blanks", "high=40 .. => high=45",
     "'' in 'high=40 ..' is not a number"},
    {"start_of_range_missing", "need=..5 => low=0", "'' in 'need=..5' is not a number"},
    {"three_dots_range", "need=1..2..3 => low=0", "'2..3' in 'need=1..2..3' is not a number"},
    {"not_a_number", "need=ten => low=0", "'ten' in 'need=ten' is not a number"},
    {"trailing_letter", "need=10a => low=0", "'10a' in 'need=10a' is not a number"},
    {"fullwidth_digits", "need=１０ => low=0", "'１０' in 'need=１０' is not a number"},
    {"control_character_shown", "need=1\x1b[2J => low=0",
     "'1\\x1B[2J' in 'need=1\\x1B[2J' is not a number"},
    {"range_assigned", "=> high=40..45", "'high=40..45' sets a range: give one number"},
    {"range_assigned_with_blanks", "=> high = 40 .. 45",
     "'high = 40 .. 45' sets a range: give one number"},
    {"need_past_int32", "need=2147483648 => low=0",
     "'need=2147483648' is outside -2147483648..2147483647"},
    {"need_below_int32", "need=-2147483649..0 => low=0",
     "'need=-2147483649..0' is outside -2147483648..2147483647"},
    {"need_past_64_bits", "need=99999999999999999999 => low=0",
     "'need=99999999999999999999' is outside -2147483648..2147483647"},
    {"low_condition_past_16_bits", "low=65536 => low=0", "'low=65536' is outside 0..65535"},
    {"negative_high", "=> high=-1", "'high=-1' is outside 0..65535"},
    {"assigned_past_16_bits", "=> low=65536", "'low=65536' is outside 0..65535"},
    {"outside_with_blanks", "need = -1 .. 2147483648 => low=0",
     "'need = -1 .. 2147483648' is outside -2147483648..2147483647"},
    {"hexadecimal_pattern_negative", "=> high=$FFFFFFFF", "'high=$FFFFFFFF' is outside 0..65535"},
    {"line_zero", "line=0 => low=1", "'line=0' is outside 1..2147483647"},
    {"line_negative_hexadecimal", "line=$FFFFFFFF => low=1",
     "'line=$FFFFFFFF' is outside 1..2147483647"},
    {"line_assigned", "line=5 => line=6", "'line=6': only low= or high= can be set"},
    {"line_twice", "line=5 LINE=6 => low=1", "two conditions on line"},
    {"backwards_lines", "line=9..3 => low=1", "the range '9..3' is empty: it ends below its start"},
};

class RefusesRule : public testing::TestWithParam<BadRuleCase> {};

TEST_P(RefusesRule, SayingWhy) {
    const auto parsed = cli::ParseRule(GetParam().text);
    // This has to stop the test, because std::get on the other alternative would throw instead of
    // reporting a plain failure.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(, RefusesRule, testing::ValuesIn(BadRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parses texts that are expected to be valid, keeping their order. A refused text makes std::get
// throw. For JobRules that happens during static initialisation, before any test runs, so a typing
// error there ends the whole program and not just one test.
std::vector<cli::TRule> Rules(std::initializer_list<const char*> texts) {
    std::vector<cli::TRule> rules;
    for (const char* text : texts) {
        rules.push_back(std::get<cli::TRule>(cli::ParseRule(text)));
    }
    return rules;
}

// In rows with matched -1 the test never reads the last field; they repeat the untouched halves
// there.
struct MatchCase : tests::TNamedRow {
    size_t line;
    int32_t need;
    core::TNeedLevelHalves halves;
    int matched; // index of the rule, -1 for none
    core::TNeedLevelHalves after;
};

// Two edits by hand first, then the editing job, then a range, then a
// catch-all for code 45's class half.
const std::vector<cli::TRule> JobRules = Rules({
    "line=57 => low=1 high=45",
    "line=100..102 need=10 => high=41",
    "need=10 low=0 high=40 => high=45",
    "need=44 high=100 => high=120",
    "need=10 high=40..49 => high=50",
    "need=45 high=0..2 => high=3",
});

const MatchCase MatchCases[] = {
    {"first_match_wins_over_later_range", 2, 10, {0, 40}, 2, {0, 45}},
    {"other_class_falls_to_range", 3, 10, {1, 40}, 4, {1, 50}},
    {"range_upper_end_included", 4, 10, {2, 49}, 4, {2, 50}},
    {"past_range", 5, 10, {2, 50}, -1, {2, 50}},
    {"below_range", 6, 10, {2, 39}, -1, {2, 39}},
    {"second_rule_any_low", 7, 44, {65535, 100}, 3, {65535, 120}},
    {"need_differs", 8, 11, {0, 40}, -1, {0, 40}},
    {"class_half_changed", 9, 45, {7, 2}, 5, {7, 3}},
    {"hand_edit_wins_over_the_job", 57, 10, {0, 40}, 0, {1, 45}},
    {"hand_edit_whatever_the_record_holds", 57, 99, {7, 7}, 0, {1, 45}},
    {"line_before_the_edited_one", 56, 10, {0, 40}, 2, {0, 45}},
    {"line_after_the_edited_one", 58, 10, {0, 40}, 2, {0, 45}},
    {"line_range_first_line", 100, 10, {1, 40}, 1, {1, 41}},
    {"line_range_last_line", 102, 10, {1, 40}, 1, {1, 41}},
    {"line_range_needs_its_need_too", 101, 44, {0, 100}, 3, {0, 120}},
    {"past_line_range", 103, 10, {1, 40}, 4, {1, 50}},
};

// The fixture has the same name as the function under test, so the test must write cli::FirstMatch
// to reach the function.
class FirstMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(FirstMatch, TakesTheFirstRuleThatMatchesAndAppliesIt) {
    const MatchCase& row = GetParam();
    const cli::TRuleSubject subject{row.line, row.need, row.halves};
    const cli::TRule* rule = cli::FirstMatch(JobRules, subject);
    // A null result leaves no rule to apply, so the test ends here.
    if (row.matched < 0) {
        EXPECT_EQ(rule, nullptr);
        return;
    }
    // Addresses are compared, not contents: the result must point at the list's own element.
    // Stopping on a mismatch also keeps a null pointer from being dereferenced below.
    ASSERT_EQ(rule, &JobRules[static_cast<size_t>(row.matched)]);
    EXPECT_TRUE(cli::Matches(*rule, subject));
    const core::TNeedLevelHalves after = cli::Apply(*rule, row.halves);
    EXPECT_EQ(after.low, row.after.low);
    EXPECT_EQ(after.high, row.after.high);
}

INSTANTIATE_TEST_SUITE_P(, FirstMatch, testing::ValuesIn(MatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Matches, AMissingConditionMatchesAnything) {
    const auto all = Rules({"=> low=1"});
    // Both ends of int32_t are tried, together with a far line and both halves at their upper
    // limit, so that a missing condition acting as a narrower default range would show.
    for (const int32_t need :
         {std::numeric_limits<int32_t>::min(), 0, 81, std::numeric_limits<int32_t>::max()}) {
        EXPECT_TRUE(cli::Matches(all[0], {1, need, {0, 0}}));
        EXPECT_TRUE(cli::Matches(all[0], {1000000, need, {65535, 65535}}));
    }
}

TEST(Matches, NeedRangeAtTheInt32Ends) {
    const auto ends = Rules({"need=-2147483648..-2147483647 low=65535 => low=0"});
    EXPECT_TRUE(cli::Matches(ends[0], {2, std::numeric_limits<int32_t>::min(), {65535, 9}}));
    // This value is one past the upper end of the range. The next check takes the opposite end of
    // int32_t, which a comparison that wrapped around would place beside the lower end.
    EXPECT_FALSE(cli::Matches(ends[0], {2, -2147483646, {65535, 9}}));
    EXPECT_FALSE(cli::Matches(ends[0], {2, std::numeric_limits<int32_t>::max(), {65535, 9}}));
}

TEST(Apply, KeepsWhatTheRuleDoesNotSet) {
    // The third rule names high before low, to show that the order of assignments does not matter.
    const auto rules = Rules({"=> low=5", "=> high=6", "=> high=6 low=5"});
    EXPECT_EQ(cli::Apply(rules[0], {1, 2}).low, 5);
    EXPECT_EQ(cli::Apply(rules[0], {1, 2}).high, 2);
    EXPECT_EQ(cli::Apply(rules[1], {1, 2}).low, 1);
    EXPECT_EQ(cli::Apply(rules[1], {1, 2}).high, 6);
    EXPECT_EQ(cli::Apply(rules[2], {1, 2}).low, 5);
    EXPECT_EQ(cli::Apply(rules[2], {1, 2}).high, 6);
}

TEST(NoRules, MatchNothing) {
    // An empty list gives a null pointer, the same answer as a list in which nothing fits.
    EXPECT_EQ(cli::FirstMatch({}, {2, 10, {0, 40}}), nullptr);
}

struct HalfCase : tests::TNamedRow {
    std::string half;
    std::string text;
    std::optional<uint16_t> value; // nothing: refused
    std::string reason;
};

// A half typed into a box of its own, as a hand edit's rule will assign it.
const HalfCase HalfCases[] = {
    {"decimal", "high", "45", 45, ""},
    {"blanks_around", "low", " \t7 ", 7, ""},
    {"hexadecimal", "high", "$FFFF", 65535, ""},
    {"zero", "low", "0", 0, ""},
    {"past_16_bits", "high", "65536", {}, "'high=65536' is outside 0..65535"},
    {"negative", "low", "-1", {}, "'low=-1' is outside 0..65535"},
    {"empty", "high", "  ", {}, "'high=' has no value"},
    {"more_of_a_rule", "high", "4 low=3", {}, "'4 low=3' in 'high=4 low=3' is not a number"},
    {"a_range", "high", "40..45", {}, "'high=40..45' sets a range: give one number"},
    {"an_arrow", "low", "1 => high=2", {}, "'1 => high=2' in 'low=1 => high=2' is not a number"},
    {"not_a_half", "need", "10", {}, "'need=10': only low= or high= can be set"},
};

class ParsesHalf : public testing::TestWithParam<HalfCase> {};

// The whole text counts as one value and is not cut into terms at blanks: "4 low=3" for high is
// refused as a number and does not set low too. Messages read as if half, '=' and the text without
// its outer blanks had been typed in a rule.
TEST_P(ParsesHalf, AsTheRuleWouldAssignIt) {
    const HalfCase& row = GetParam();
    const auto parsed = cli::ParseHalf(row.half, row.text);
    // This tests whether a value is present, not whether it is nonzero, so the row expecting 0
    // takes this branch as well.
    if (row.value) {
        ASSERT_TRUE(std::holds_alternative<uint16_t>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<uint16_t>(parsed), *row.value);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), row.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(, ParsesHalf, testing::ValuesIn(HalfCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
