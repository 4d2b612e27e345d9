/*
 * Checks how two 16-bit halves are packed into one 32-bit NeedLevel and taken apart again, first
 * on integers and then on the texts of a TCalculatorState. The low half lies in bits 0 to 15, the
 * high half in bits 16 to 31. The state tests fill in the texts, copy the state, change in the
 * copy the fields the operation may write and compare whole states. A kind has to be selected
 * first, because with none chosen both operations return without reading the texts.
 */
#include "core/Calculator.h"
#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using core::TCalculatorState;

// Row 0 has no preset, so HighText keeps its initial "0". Tests fill in their texts after this
// call, since SelectKind writes to the state as well.
TCalculatorState StateWithKindChosen() {
    TCalculatorState state;
    core::SelectKind(state, 0);
    return state;
}

TEST(PackNeedLevel, CutsEachHalfToSixteenBits) {
    // 40 * 65536 + 1 = 2621441.
    EXPECT_EQ(core::PackNeedLevel(1, 40), 2621441);
    // The low sixteen bits of 65536 are all zero, so the low half vanishes and the high 1 alone
    // gives 65536.
    EXPECT_EQ(core::PackNeedLevel(65536, 1), 65536);
    EXPECT_EQ(core::PackNeedLevel(-1, -1), -1);
    EXPECT_EQ(core::PackNeedLevel(0, 32768), INT32_MIN);
    // INT32_MIN ends in sixteen zero bits and INT32_MAX in sixteen one bits, which leaves
    // 0xFFFF0000.
    EXPECT_EQ(core::PackNeedLevel(INT32_MIN, INT32_MAX), static_cast<int32_t>(0xFFFF0000u));
}

TEST(UnpackNeedLevel, ShiftsTheHighHalfWithoutSign) {
    // -2 is 0xFFFFFFFE, so the low half is 0xFFFE and the high half 0xFFFF. A shift that kept the
    // sign would give -1 for the high half.
    const core::TNeedLevelHalves halves = core::UnpackNeedLevel(-2);
    EXPECT_EQ(halves.low, 65534);
    EXPECT_EQ(halves.high, 65535);
    EXPECT_EQ(core::UnpackNeedLevel(INT32_MIN).high, 32768);
    EXPECT_EQ(core::UnpackNeedLevel(INT32_MIN).low, 0);
}

struct Combination : tests::TNamedRow {
    const char* low;
    const char* high;
    const char* needLevel;
};

// The texts are parsed as 32-bit integers first and cut to sixteen bits afterwards: 70000 - 65536
// = 4464, and 4464 * 65536 = 292552704. A high half from 32768 up sets the sign bit, so 65535 over
// 2 is written as -65534.
const Combination Combinations[] = {
    {"class_and_level", "1", "40", "2621441"},
    {"reincarnation_five", "5", "45", "2949125"},
    {"low_three_high_two", "3", "2", "131075"},
    {"high_half_sign_bit_shows_negative", "2", "65535", "-65534"},
    {"all_ones", "65535", "65535", "-1"},
    {"smallest_value", "0", "32768", "-2147483648"},
    {"low_half_wraps_to_zero", "65536", "1", "65536"},
    {"negative_halves", "-1", "-1", "-1"},
    {"high_half_wraps", "0", "70000", "292552704"},
    {"hex_and_blanks", " $10", "+0x1", "65552"},
};

class CombineNeedLevelPacks : public testing::TestWithParam<Combination> {};

TEST_P(CombineNeedLevelPacks, WritesOnlyNeedLevel) {
    TCalculatorState state = StateWithKindChosen();
    state.LowText = GetParam().low;
    state.HighText = GetParam().high;
    // Copied once the inputs are in place, so the expected state differs from the input in the
    // result alone.
    TCalculatorState expected = state;
    expected.NeedLevelText = GetParam().needLevel;

    core::CombineNeedLevel(state);

    EXPECT_EQ(state, expected);
}

INSTANTIATE_TEST_SUITE_P(, CombineNeedLevelPacks, testing::ValuesIn(Combinations),
                         [](const auto& info) { return std::string(info.param.name); });

struct Split : tests::TNamedRow {
    const char* needLevel;
    const char* low;
    const char* high;
};

// The halves come out unsigned, from 0 to 65535, whatever the sign of NeedLevel. The text that was
// split stays as typed, even in hex.
const Split Splits[] = {
    {"class_and_level", "2621441", "1", "40"},
    {"minus_one", "-1", "65535", "65535"},
    {"smallest_value", "-2147483648", "0", "32768"},
    {"hex_pattern", "$FFFF0002", "2", "65535"},
    {"zero", "0", "0", "0"},
};

class SplitNeedLevelUnpacks : public testing::TestWithParam<Split> {};

TEST_P(SplitNeedLevelUnpacks, WritesOnlyTheHalves) {
    TCalculatorState state = StateWithKindChosen();
    state.NeedLevelText = GetParam().needLevel;
    TCalculatorState expected = state;
    expected.LowText = GetParam().low;
    expected.HighText = GetParam().high;

    core::SplitNeedLevel(state);

    EXPECT_EQ(state, expected);
}

INSTANTIATE_TEST_SUITE_P(, SplitNeedLevelUnpacks, testing::ValuesIn(Splits),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Operation { Combine, Split };

struct Failure : tests::TNamedRow {
    Operation operation;
    const char* low;
    const char* high;
    const char* needLevel;
    const char* message;
};

// In the combine rows NeedLevel holds a 7 that must survive, in the split rows the halves do. With
// both halves bad the error names the low one.
const Failure Failures[] = {
    {"combine_bad_low", Operation::Combine, "5 ", "1", "7", "'5 ' is not a valid integer value"},
    {"combine_bad_high", Operation::Combine, "1", "x", "7", "'x' is not a valid integer value"},
    {"combine_both_bad_names_low", Operation::Combine, "- 5", "abc", "7",
     "'- 5' is not a valid integer value"},
    {"split_unsigned_maximum", Operation::Split, "1", "2", "4294967295",
     "'4294967295' is not a valid integer value"},
    {"split_empty", Operation::Split, "1", "2", "", "'' is not a valid integer value"},
    {"split_letters", Operation::Split, "1", "2", "abc", "'abc' is not a valid integer value"},
};

class FailedOperation : public testing::TestWithParam<Failure> {};

TEST_P(FailedOperation, ThrowsAndLeavesTheStateAsItWas) {
    const Failure& row = GetParam();
    TCalculatorState state = StateWithKindChosen();
    state.LowText = row.low;
    state.HighText = row.high;
    state.NeedLevelText = row.needLevel;
    const TCalculatorState before = state;

    try {
        if (row.operation == Operation::Combine) {
            core::CombineNeedLevel(state);
        } else {
            core::SplitNeedLevel(state);
        }
        // FAIL leaves the test at once, so the comparison after the handler is reached only by way
        // of the expected error.
        FAIL() << "no error";
    } catch (const core::EConvertError& error) {
        EXPECT_STREQ(error.what(), row.message);
    }
    EXPECT_EQ(state, before);
}

INSTANTIATE_TEST_SUITE_P(, FailedOperation, testing::ValuesIn(Failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoKindChosen, BothOperationsDoNothingEvenOnBadTexts) {
    // -1 and 14 are the nearest indexes on either side of the valid rows 0 to 13.
    for (int32_t index : {-1, 14, INT32_MIN}) {
        TCalculatorState state;
        core::SelectKind(state, index);
        // Parsing "abc" would throw, so the absence of an exception shows that the texts are not
        // even read.
        state.LowText = "abc";
        state.NeedLevelText = "abc";
        const TCalculatorState before = state;
        EXPECT_NO_THROW(core::CombineNeedLevel(state)) << index;
        EXPECT_NO_THROW(core::SplitNeedLevel(state)) << index;
        EXPECT_EQ(state, before) << index;
    }
}

TEST(NeedLevel, KindDoesNotChangeTheArithmetic) {
    for (int32_t index = 0; index < 14; ++index) {
        TCalculatorState state;
        core::SelectKind(state, index);
        state.LowText = "3";
        // Set after SelectKind, because rows 11 to 13 put their preset into HighText. Every row
        // must then give 2 * 65536 + 3 = 131075.
        state.HighText = "2";
        core::CombineNeedLevel(state);
        EXPECT_EQ(state.NeedLevelText, "131075") << "row " << index;
    }
}

} // namespace
