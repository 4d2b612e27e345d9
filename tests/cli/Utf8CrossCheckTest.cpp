// The reader's fast UTF-8 check against the core's decoder, which the rest
// of the program takes as the word on what UTF-8 is.

#include "cli/Encoding.h"
#include "core/VisibleText.h"
#include "tests/cli/SpacedHex.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

bool ValidByCore(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const core::TUtf8Sequence sequence = core::DecodeUtf8(text.substr(at));
        if (sequence.Length == 0) {
            return false;
        }
        at += sequence.Length;
    }
    return true;
}

// Where a short text is also put in ASCII to reach the check's vector path,
// which takes 32 bytes at a time in two halves: across the halves, across
// two vectors with the text's end in the second, and ending the first.
struct TFrame {
    size_t Before;
    size_t After;
};
constexpr TFrame Frames[] = {{14, 18}, {30, 0}, {28, 0}};

// Checks texts one at a time and tells the first that the two disagree on,
// rather than failing millions of times over.
class TVerdicts {
public:
    void Check(std::string_view text) {
        if (disagreement_.empty() && cli::IsValidUtf8(text) != ValidByCore(text)) {
            disagreement_ = SpacedHex(text) + (ValidByCore(text) ? "is valid" : "is not valid");
        }
    }
    void CheckFramed(std::string_view text) {
        if (!disagreement_.empty()) {
            return;
        }
        const bool valid = ValidByCore(text);
        for (const TFrame frame : Frames) {
            framed_.assign(frame.Before, 'a').append(text).append(frame.After, 'a');
            if (cli::IsValidUtf8(framed_) != valid) {
                disagreement_ = SpacedHex(text) + (valid ? "is valid" : "is not valid") +
                                " after " + std::to_string(frame.Before) + " ASCII bytes";
                return;
            }
        }
    }
    const std::string& Disagreement() const { return disagreement_; }

private:
    std::string disagreement_;
    std::string framed_;
};

TEST(Utf8CrossCheck, EveryOneAndTwoByteSequence) {
    TVerdicts verdicts;
    for (unsigned first = 0; first < 256; ++first) {
        const char one[] = {static_cast<char>(first)};
        verdicts.Check({one, 1});
        verdicts.CheckFramed({one, 1});
        for (unsigned second = 0; second < 256; ++second) {
            const char two[] = {static_cast<char>(first), static_cast<char>(second)};
            verdicts.Check({two, 2});
            verdicts.CheckFramed({two, 2});
        }
    }
    EXPECT_EQ(verdicts.Disagreement(), "");
}

TEST(Utf8CrossCheck, EveryThreeByteSequence) {
    TVerdicts verdicts;
    for (unsigned bytes = 0; bytes < 1u << 24; ++bytes) {
        const char three[] = {static_cast<char>(bytes >> 16), static_cast<char>(bytes >> 8),
                              static_cast<char>(bytes)};
        verdicts.Check({three, 3});
    }
    EXPECT_EQ(verdicts.Disagreement(), "");
}

// Every four bytes after a lead of a four-byte character; other leads start
// no four-byte character, and the samples below reach them.
class Utf8FourByteLead : public testing::TestWithParam<unsigned> {};

TEST_P(Utf8FourByteLead, EveryFourByteSequenceAfterIt) {
    TVerdicts verdicts;
    for (unsigned bytes = 0; bytes < 1u << 24; ++bytes) {
        const char four[] = {static_cast<char>(GetParam()), static_cast<char>(bytes >> 16),
                             static_cast<char>(bytes >> 8), static_cast<char>(bytes)};
        verdicts.Check({four, 4});
    }
    EXPECT_EQ(verdicts.Disagreement(), "");
}

INSTANTIATE_TEST_SUITE_P(, Utf8FourByteLead, testing::Range(0xF0u, 0xF5u),
                         [](const auto& info) { return "Lead" + std::to_string(info.param); });

// The first and last byte of each range the decoder tells apart: ASCII, the
// continuation bytes where the overlong and surrogate limits fall, the
// leads, and the bytes that start nothing.
constexpr unsigned char RangeEnds[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                       0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                       0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};

// The vector path tells bytes apart only by these ranges (by each byte's
// halves, and whether it is E0 or F0 and above), so three and four bytes of
// them, framed, reach every case it has.
TEST(Utf8CrossCheck, VectorPathOnThreeAndFourRangeEnds) {
    TVerdicts verdicts;
    for (const unsigned char a : RangeEnds) {
        for (const unsigned char b : RangeEnds) {
            for (const unsigned char c : RangeEnds) {
                const char three[] = {static_cast<char>(a), static_cast<char>(b),
                                      static_cast<char>(c)};
                verdicts.CheckFramed({three, 3});
                for (const unsigned char d : RangeEnds) {
                    const char four[] = {static_cast<char>(a), static_cast<char>(b),
                                         static_cast<char>(c), static_cast<char>(d)};
                    verdicts.CheckFramed({four, 4});
                }
            }
        }
    }
    EXPECT_EQ(verdicts.Disagreement(), "");
}

// Four bytes of those, after 0 to 8 ASCII bytes and before 8, so that the
// eight-at-a-time ASCII step meets each sequence at every offset.
TEST(Utf8CrossCheck, FourRangeEndsAtEveryOffsetOfTheAsciiStep) {
    TVerdicts verdicts;
    for (const unsigned char a : RangeEnds) {
        for (const unsigned char b : RangeEnds) {
            for (const unsigned char c : RangeEnds) {
                for (const unsigned char d : RangeEnds) {
                    for (size_t before = 0; before <= 8; ++before) {
                        char text[] = "aaaaaaaa....bcdefghi";
                        const char four[] = {static_cast<char>(a), static_cast<char>(b),
                                             static_cast<char>(c), static_cast<char>(d)};
                        std::memcpy(text + before, four, 4);
                        verdicts.Check({text, before + 4 + 8});
                        verdicts.Check({text, before + 4});
                    }
                }
            }
        }
    }
    EXPECT_EQ(verdicts.Disagreement(), "");
}

} // namespace
