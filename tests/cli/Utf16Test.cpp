// UTF-16 written by the output sink and read by TInput, checked against a
// plain encoder of the test's own with every kind of character at every
// place in the blocks the conversions take at once.
#include "MemoryInput.h"
#include "cli/Scanner.h"
#include "cli/Streams.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Utf16(const std::vector<char32_t>& text, bool littleEndian) {
    std::string out;
    const auto unit = [&](char32_t u) {
        const auto low = static_cast<char>(u & 0xFF);
        const auto high = static_cast<char>(u >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    for (const char32_t c : text) {
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf8(const std::vector<char32_t>& text) {
    std::string out;
    for (const char32_t c : text) {
        out += Utf8(c);
    }
    return out;
}

// Characters of each length and of each lead the conversions tell apart; a
// lone surrogate is how TInput passes one on, as its three bytes.
constexpr char32_t Specials[] = {
    U'\u00E9', U'\u4E2D', U'\u0800', U'\uFFFD', U'\uD7FF', U'\U0001F600', 0xD800, 0xDFFF,
};

// ASCII with a special character at each offset within two blocks, then a
// run of Chinese as a table's names come, then the special again.
std::vector<std::vector<char32_t>> Texts() {
    std::vector<std::vector<char32_t>> texts;
    for (const char32_t special : Specials) {
        for (size_t offset = 0; offset < 40; ++offset) {
            std::vector<char32_t> text(offset, U'x');
            text.push_back(special);
            text.insert(text.end(), {U'屠', U'龙', U'刀', U',', U'4', U'5'});
            text.insert(text.end(), 20, U'y');
            text.push_back(special);
            texts.push_back(text);
        }
    }
    return texts;
}

std::string SinkUtf16(std::string_view text, bool littleEndian) {
    std::ostringstream out;
    {
        cli::TOutputSink sink(out);
        EXPECT_TRUE(sink.AppendUtf16(text, littleEndian));
    }
    return out.str();
}

std::string ReadUtf16(const std::string& bytes, bool littleEndian, size_t readSize) {
    cli::TInput input(tests::ReadsInSizes(bytes, readSize));
    input.AssumeUtf16(littleEndian);
    while (input.Fill()) {
    }
    return std::string(input.Text());
}

TEST(Utf16, WrittenAsThePlainEncoderWritesIt) {
    for (const bool little : {true, false}) {
        for (const std::vector<char32_t>& text : Texts()) {
            const std::string utf8 = Utf8(text);
            SCOPED_TRACE(utf8);
            const std::string expected = Utf16(text, little);
            std::string appended = "ab";
            EXPECT_TRUE(cli::AppendUtf16(appended, utf8, little));
            EXPECT_EQ(appended, "ab" + expected);
            EXPECT_EQ(SinkUtf16(utf8, little), expected);
        }
    }
}

TEST(Utf16, ReadBackAsItWasWhereverAReadEnds) {
    for (const bool little : {true, false}) {
        for (const std::vector<char32_t>& text : Texts()) {
            const std::string utf8 = Utf8(text);
            SCOPED_TRACE(utf8);
            for (const size_t readSize : {size_t{1}, size_t{3}, size_t{17}, size_t{1000}}) {
                EXPECT_EQ(ReadUtf16(Utf16(text, little), little, readSize), utf8);
            }
        }
    }
}

TEST(Utf16, LongTextCrossesTheSinksBlocksWhole) {
    // Chinese and ASCII taking turns, so that pieces end inside characters.
    std::vector<char32_t> text;
    while (text.size() < 3 * cli::TOutputSink::BlockSize) {
        text.insert(text.end(), {U'裁', U'决', U'a', U'\U0001F600', U'b'});
    }
    for (const bool little : {true, false}) {
        EXPECT_EQ(SinkUtf16(Utf8(text), little), Utf16(text, little));
    }
}

// ASCII and Chinese taking turns in short runs, as a table's records come,
// with now and then a character the vector paths leave to the others.
std::vector<char32_t> MixedText() {
    std::vector<char32_t> text;
    const std::u32string_view pieces[] = {
        U"1,井中刀,35,101,",
        U"虹魔",
        U"a",
        U"赤月恶魔掉落,",
        U"\u00E9x",
        U"乌",
        U"\U0001F600",
        U"9568263,77556,469,18336,",
        U"\u0800\uFFFF\uD7FF\uE000",
        U"战衣,43,282,8,2,40,",
    };
    for (const std::u32string_view piece : pieces) {
        text.insert(text.end(), piece.begin(), piece.end());
    }
    text.push_back(0xD800); // lone surrogates, as TInput passes them on
    text.insert(text.end(), {U'刀', 0xDFFF, U'b'});
    return text;
}

// Every stretch of the mixed text, so that each kind of character falls at
// each place in the blocks the conversions take at once, and a text ends
// at each place in them.
std::vector<std::vector<char32_t>> Stretches() {
    const std::vector<char32_t> mixed = MixedText();
    std::vector<std::vector<char32_t>> stretches;
    for (size_t begin = 0; begin < mixed.size(); ++begin) {
        for (size_t end = begin; end <= mixed.size(); ++end) {
            stretches.emplace_back(mixed.begin() + static_cast<std::ptrdiff_t>(begin),
                                   mixed.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return stretches;
}

// The vector paths against the plain encoder, and with them switched off.
class Utf16Paths : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { cli::UseVectorPaths(GetParam()); }
    void TearDown() override { cli::UseVectorPaths(true); }
};

INSTANTIATE_TEST_SUITE_P(VectorOrNot, Utf16Paths, testing::Bool());

TEST_P(Utf16Paths, MixedTextIsWrittenAsThePlainEncoderWritesIt) {
    for (const bool little : {true, false}) {
        for (const std::vector<char32_t>& text : Stretches()) {
            const std::string utf8 = Utf8(text);
            std::string appended;
            ASSERT_TRUE(cli::AppendUtf16(appended, utf8, little)) << utf8;
            ASSERT_EQ(appended, Utf16(text, little)) << utf8 << (little ? " LE" : " BE");
        }
    }
}

TEST_P(Utf16Paths, MixedTextIsReadAsItWasWhereverAReadEnds) {
    for (const bool little : {true, false}) {
        for (const std::vector<char32_t>& text : Stretches()) {
            const std::string utf8 = Utf8(text);
            const std::string utf16 = Utf16(text, little);
            for (const size_t readSize : {size_t{1}, size_t{7}, size_t{1000}}) {
                ASSERT_EQ(ReadUtf16(utf16, little, readSize), utf8)
                    << utf8 << (little ? " LE" : " BE") << ", reads of " << readSize;
            }
        }
    }
}

TEST_P(Utf16Paths, AnOddLastByteIsHeldBackAfterMixedText) {
    const std::vector<char32_t> text = MixedText();
    for (const bool little : {true, false}) {
        for (size_t end = 0; end <= text.size(); ++end) {
            const std::vector<char32_t> stretch(text.begin(),
                                                text.begin() + static_cast<std::ptrdiff_t>(end));
            cli::TInput input(tests::ReadsInSizes(Utf16(stretch, little) + "A", 1000));
            input.AssumeUtf16(little);
            while (input.Fill()) {
            }
            EXPECT_EQ(input.Text(), Utf8(stretch));
            EXPECT_EQ(input.OddByte(), std::optional<char>('A'));
        }
    }
}

TEST(Utf16, TextThatIsNoUtf8IsRefused) {
    const std::string_view invalid[] = {
        "\xFF", "\xC0\x80", "\xE0\x80\x80", "\xE4\xB8", "\xF4\x90\x80\x80", "\x80", "\xE4\x41\x41",
    };
    for (const bool little : {true, false}) {
        for (const std::string_view bad : invalid) {
            // After a block of ASCII, so that the block path leads up to it.
            const std::string text = std::string(20, 'a') + std::string(bad) + "bb";
            std::string out;
            EXPECT_FALSE(cli::AppendUtf16(out, text, little)) << text;
            std::ostringstream stream;
            cli::TOutputSink sink(stream);
            EXPECT_FALSE(sink.AppendUtf16(text, little)) << text;
        }
    }
}

TEST(OutputSink, WritesInTheOrderGivenAroundTheStream) {
    std::ostringstream out;
    cli::TOutputSink sink(out);
    sink.Append("one ");
    sink.AppendDecimal(-2147483648LL);
    sink.Append(' ');
    sink.Stream() << "two ";
    const std::string longText(cli::TOutputSink::BlockSize + 5, 'z');
    sink.Append(longText);
    sink.Append("end");
    sink.Flush();
    EXPECT_EQ(out.str(), "one -2147483648 two " + longText + "end");
}

TEST(OutputSink, TellsWhenTheStreamTakesNoMore) {
    std::ostringstream out;
    cli::TOutputSink sink(out);
    sink.Append("kept");
    EXPECT_TRUE(sink.Good());
    out.setstate(std::ios::badbit);
    sink.Flush();
    EXPECT_FALSE(sink.Good());
}

} // namespace
