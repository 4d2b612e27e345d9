// The reader's GB18030 check against the conversion it stands in for: the
// system's own converter (iconv on Linux, code page 936 under Wine), through
// Gb18030ToUtf8, which reads a lone 0x80 as the euro sign.

#include "cli/Encoding.h"
#include "cli/Scanner.h"
#include "tests/cli/SpacedHex.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool Converts(std::string_view text) {
    return cli::Gb18030ToUtf8(text).has_value();
}

// Checks texts one at a time and tells the first that the two disagree on,
// rather than failing thousands of times over.
class TVerdicts {
public:
    void Check(std::string_view text) {
        ++checked_;
        if (disagreement_.empty() && cli::IsValidGb18030(text) != Converts(text)) {
            disagreement_ = SpacedHex(text) + (Converts(text) ? "converts" : "does not convert");
        }
    }
    const std::string& Disagreement() const { return disagreement_; }
    size_t Checked() const { return checked_; }

private:
    std::string disagreement_;
    size_t checked_ = 0;
};

std::string Bytes(std::initializer_list<unsigned> bytes) {
    std::string text;
    for (const unsigned byte : bytes) {
        text += static_cast<char>(byte);
    }
    return text;
}

// Twice: the first time the check asks the converter, the second it answers
// from what it kept.
TEST(Gb18030Check, EveryOneAndTwoByteSequence) {
    for (const char* pass : {"asked", "kept"}) {
        TVerdicts verdicts;
        for (unsigned first = 0; first < 256; ++first) {
            verdicts.Check(Bytes({first}));
            for (unsigned second = 0; second < 256; ++second) {
                verdicts.Check(Bytes({first, second}));
            }
        }
        EXPECT_EQ(verdicts.Disagreement(), "") << pass;
    }
}

// Every pair of bytes where a long text's first block ends, its second
// byte in the next, and inside a block; with the vector paths and without.
TEST(Gb18030Check, EveryTwoByteSequenceInALongText) {
    // "装备", ASCII, "装".
    const std::string after =
        Bytes({0xD7, 0xB0, 0xB1, 0xB8}) + std::string(70, 'b') + Bytes({0xD7, 0xB0});
    for (const bool vector : {true, false}) {
        cli::UseVectorPaths(vector);
        TVerdicts verdicts;
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                for (const size_t before : {63, 10}) {
                    verdicts.Check(std::string(before, 'a') + Bytes({first, second}) + after);
                }
            }
        }
        cli::UseVectorPaths(true);
        EXPECT_EQ(verdicts.Disagreement(), "") << (vector ? "vector" : "scalar");
    }
}

// Every pair of bytes inside runs of pairs longer than a block, which are
// checked whole, GB2312's punctuation among its hanzi: mid-block after an
// even and an odd number of ASCII bytes, and cut by a block's end.
TEST(Gb18030Check, EveryTwoByteSequenceInALongRunOfPairs) {
    // "（装备：" again and again.
    std::string run;
    while (run.size() < 96) {
        run += Bytes({0xA3, 0xA8, 0xD7, 0xB0, 0xB1, 0xB8, 0xA3, 0xBA});
    }
    for (const bool vector : {true, false}) {
        cli::UseVectorPaths(vector);
        TVerdicts verdicts;
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                for (const size_t before : {0, 1, 31}) {
                    verdicts.Check(std::string(before, 'a') + run + Bytes({first, second}) + run +
                                   "b");
                }
            }
        }
        cli::UseVectorPaths(true);
        EXPECT_EQ(verdicts.Disagreement(), "") << (vector ? "vector" : "scalar");
    }
}

// Lead, digit, lead, digit: every sequence of the four-byte form, which the
// converter takes in GB18030 and refuses in GBK.
TEST(Gb18030Check, EveryFourByteSequence) {
    TVerdicts verdicts;
    for (unsigned first = 0x81; first <= 0xFE; ++first) {
        for (unsigned second = '0'; second <= '9'; ++second) {
            for (unsigned third = 0x81; third <= 0xFE; ++third) {
                for (unsigned fourth = '0'; fourth <= '9'; ++fourth) {
                    verdicts.Check(Bytes({first, second, third, fourth}));
                }
            }
        }
    }
    EXPECT_EQ(verdicts.Checked(), 126u * 10 * 126 * 10);
    EXPECT_EQ(verdicts.Disagreement(), "");
}

struct TMixedCase {
    const char* Name;
    std::string Text;
    std::optional<bool> Valid; // where every converter agrees; else each decides
};

// "屠龙刀" and "装备" in GBK.
const std::string Chinese = Bytes({0xCD, 0xC0, 0xC1, 0xFA, 0xB5, 0xB6});
const std::string Equipment = Bytes({0xD7, 0xB0, 0xB1, 0xB8});

const TMixedCase MixedCases[] = {
    {"Empty", "", true},
    {"AsciiRun", "12,Weight,AniCount,Need,NeedLevel,Price", true},
    {"ChineseBetweenAscii", "1," + Chinese + ",10,2621441," + Equipment, true},
    {"ControlBytes", Bytes({0x00, 0x09, 0x1F, 0x7F}), true},
    {"LoneEuro", "price " + Bytes({0x80}) + "5", true},
    {"EuroAfterChinese", Chinese + Bytes({0x80}) + Equipment, true},
    {"PairWithEuroTrail", Bytes({0x81, 0x80}) + "a", std::nullopt},
    {"CutPairAtTheEnd", Chinese + Bytes({0xCD}), false},
    {"LoneLeadBeforeAscii", Bytes({0xCD}) + ",10", false},
    {"LeadBeforeNewline", Bytes({0xB5}) + "\n", false},
    {"ByteFF", "a" + Bytes({0xFF}) + "b", std::nullopt},
    {"FourByteCutAfterTwo", Bytes({0x81, 0x30}), false},
    {"FourByteCutAfterThree", Bytes({0x81, 0x30, 0x81}), false},
    {"FourByteWithEuroThird", Bytes({0x81, 0x30, 0x80, 0x30}), false},
    {"FourByteSupplementary", Bytes({0x95, 0x32, 0x82, 0x36}) + "x", std::nullopt},
    {"FourBytePastTheLast", Bytes({0xE3, 0x32, 0x9A, 0x36}), false},
    {"TrailAfterTrail", Chinese.substr(1), false},
    {"BadPairLateInARun", Chinese + Equipment + Bytes({0x81, 0x7F}) + "abcdefgh", false},
    {"CutPairEndingARun", Chinese + Equipment + Bytes({0xCD}), false},
};

class Gb18030Mixed : public testing::TestWithParam<TMixedCase> {};

// Each text after 0 to 8 ASCII bytes, so that the eight-at-a-time ASCII
// step meets its bytes at every offset; and before 8 of them, which may make
// a cut character whole ("CD" and "a" are one), so there only the converter
// has the answer.
TEST_P(Gb18030Mixed, AgreesWithTheConverterAtEveryOffset) {
    const TMixedCase& test = GetParam();
    for (size_t before = 0; before <= 8; ++before) {
        const std::string text = std::string(before, 'a') + test.Text;
        if (test.Valid) {
            EXPECT_EQ(cli::IsValidGb18030(text), *test.Valid) << SpacedHex(text);
        }
        EXPECT_EQ(cli::IsValidGb18030(text), Converts(text)) << SpacedHex(text);
        const std::string followed = text + "abcdefgh";
        EXPECT_EQ(cli::IsValidGb18030(followed), Converts(followed)) << SpacedHex(followed);
    }
}

// A text of the given length of ASCII and GBK pairs, whole characters.
std::string Filler(size_t length) {
    std::string text;
    while (text.size() < length) {
        text += length - text.size() >= 2 && text.size() % 3 != 0 ? Chinese.substr(0, 2) : "a";
    }
    return text;
}

// Long texts are checked 64 bytes at a time, each block's characters beyond
// ASCII found at once: each text after 0 to 70 bytes, so that it meets a
// block's end at every offset, with more than a block after it.
TEST_P(Gb18030Mixed, AgreesWithTheConverterAtEveryOffsetOfALongText) {
    const std::string after = "b" + Filler(70);
    for (const bool vector : {true, false}) {
        cli::UseVectorPaths(vector);
        for (size_t before = 0; before <= 70; ++before) {
            const std::string text = Filler(before) + GetParam().Text + after;
            EXPECT_EQ(cli::IsValidGb18030(text), Converts(text))
                << SpacedHex(text) << (vector ? "vector" : "scalar");
        }
        cli::UseVectorPaths(true);
    }
}

INSTANTIATE_TEST_SUITE_P(, Gb18030Mixed, testing::ValuesIn(MixedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
