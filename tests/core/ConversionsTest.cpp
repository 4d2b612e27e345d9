/*
 * Pins down how core::StrToInt reads a text as a signed 32-bit integer and how core::IntToStr
 * writes one back. Two tables drive the parser: one pairs texts with the value they must give, the
 * other lists texts that must raise core::EConvertError with the text quoted unaltered. Single
 * tests add an embedded NUL, the error's base class and the written form of the extreme values.
 */
#include "core/Calculator.h"
#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Accepted : tests::TNamedRow {
    std::string text;
    int32_t value;
};

// A decimal text must fit a signed 32-bit integer, but hex digits fill all 32 bits and are then
// read as signed, so $FFFFFFFF gives -1. A minus negates modulo 2^32: -$FFFFFFFF gives 1 and
// -$80000000 gives itself. Leading zeros do not count toward the eight hex digits.
const Accepted AcceptedTexts[] = {
    {"zero", "0", 0},
    {"plain", "2621441", 2621441},
    {"leading_zeros", "000000000000000000042", 42},
    {"leading_blanks", "   5", 5},
    {"plus_sign", "+5", 5},
    {"minus_sign", "-5", -5},
    {"blanks_then_sign", "  -5", -5},
    {"minus_zero", "-0", 0},
    {"largest_decimal", "2147483647", 2147483647},
    {"smallest_decimal", "-2147483648", INT32_MIN},
    {"dollar_prefix", "$10", 16},
    {"lower_x_prefix", "x10", 16},
    {"upper_x_prefix", "X10", 16},
    {"zero_lower_x_prefix", "0x10", 16},
    {"zero_upper_x_prefix", "0X10", 16},
    {"mixed_case_hex_digits", "$aBcD", 0xABCD},
    {"hex_all_ones_is_minus_one", "$FFFFFFFF", -1},
    {"hex_sign_bit", "$80000000", INT32_MIN},
    {"hex_leading_zeros_beyond_eight_digits", "$000000000FFFF0002", -65534},
    {"hex_with_blanks_and_plus", "  +0x7FFFFFFF", INT32_MAX},
    {"negated_hex", "-$1", -1},
    {"negated_hex_wraps", "-$FFFFFFFF", 1},
    {"negated_hex_sign_bit_wraps_to_itself", "-$80000000", INT32_MIN},
};

class StrToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, GivesValue) {
    EXPECT_EQ(core::StrToInt(GetParam().text), GetParam().value);
}

// The row's name becomes the test's name, so gtest needs it unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, StrToIntAccepts, testing::ValuesIn(AcceptedTexts),
                         [](const auto& info) { return std::string(info.param.name); });

struct Rejected : tests::TNamedRow {
    std::string text;
};

// Spaces may stand in front of the sign and nowhere else, and a tab or newline does not count as
// one.
const Rejected RejectedTexts[] = {
    {"empty", ""},
    {"blanks_only", "   "},
    {"sign_alone", "-"},
    {"plus_alone", "+"},
    {"blank_after_sign", "- 5"},
    {"two_signs", "--5"},
    {"trailing_blank", "5 "},
    {"leading_tab", "\t5"},
    {"leading_newline", "\n5"},
    {"letters", "abc"},
    {"digit_then_letter", "0a"},
    {"hex_prefix_alone", "x"},
    {"zero_x_alone", "0x"},
    {"dollar_alone", "$"},
    {"two_hex_prefixes", "$0x1"},
    {"blank_after_hex_prefix", "$ 1"},
    {"hex_digit_in_decimal", "1F"},
    {"decimal_just_too_large", "2147483648"},
    {"decimal_just_too_small", "-2147483649"},
    {"unsigned_32_bit_maximum", "4294967295"},
    {"decimal_far_too_large", "99999999999999999999999999"},
    {"hex_nine_significant_digits", "$100000000"},
    {"full_width_digits", "１２"},
    {"non_ascii_after_digits", "12元"},
    {"decimal_point", "1.0"},
    {"grouping", "1,000"},
    {"format_directives", "%s%n%x"},
};

class StrToIntRejects : public testing::TestWithParam<Rejected> {};

TEST_P(StrToIntRejects, NamingTheTextAsItStood) {
    const std::string& text = GetParam().text;
    try {
        core::StrToInt(text);
        // FAIL records the failure and returns, so a text that is accepted cannot pass for a
        // rejected one.
        FAIL() << "accepted";
    } catch (const core::EConvertError& error) {
        // The right side is a std::string, so contents are compared, not pointers.
        EXPECT_EQ(error.what(), "'" + text + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(, StrToIntRejects, testing::ValuesIn(RejectedTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StrToInt, RejectsAnEmbeddedNul) {
    // The literal is split so that the 2 is not read into the octal escape, and the length is
    // given because a string built from the bare pointer would end at the NUL and hold a valid
    // "1".
    EXPECT_THROW(core::StrToInt(std::string("1\0"
                                            "2",
                                            3)),
                 core::EConvertError);
}

TEST(EConvertError, IsAStandardException) {
    EXPECT_THROW(core::StrToInt("x"), std::exception);
}

TEST(IntToStr, WritesPlainSignedDecimal) {
    EXPECT_EQ(core::IntToStr(0), "0");
    EXPECT_EQ(core::IntToStr(65535), "65535");
    EXPECT_EQ(core::IntToStr(-65534), "-65534");
    EXPECT_EQ(core::IntToStr(INT32_MAX), "2147483647");
    // The smallest value has no positive counterpart in 32 bits, so an implementation that negates
    // first would overflow here.
    EXPECT_EQ(core::IntToStr(INT32_MIN), "-2147483648");
}

} // namespace
