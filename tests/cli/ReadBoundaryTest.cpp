// Wherever the input's reads end, the table reader gives the same records:
// each case is cut at every byte, read in small pieces, and placed so that
// its telling byte falls on the reader's own block boundaries.

#include "cli/Encoding.h"
#include "cli/Scanner.h"
#include "cli/Streams.h"
#include "cli/Table.h"
#include "tests/NamedRow.h"
#include "tests/cli/MemoryInput.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

constexpr auto Csv = cli::TTableFormat::Csv;
constexpr auto MySql = cli::TTableFormat::MySql;
constexpr auto Gbk = cli::TEncodingChoice::Gb18030;
constexpr size_t Block = cli::TInput::BlockSize;
constexpr size_t NoByte = std::string::npos;

// What the reader makes of one record, everything a command can see.
struct TSeenRecord {
    std::string Text;
    std::string LineEnd;
    size_t Line = 0;
    std::vector<std::string> Fields; // "<NULL>" and "<invalid>" for those kinds
    std::string Problem;
    bool operator==(const TSeenRecord&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TSeenRecord& record) {
    os << record.Line << ":" << testing::PrintToString(record.Text) << " [";
    for (const std::string& field : record.Fields) {
        os << testing::PrintToString(field) << " ";
    }
    return os << "] " << record.Problem;
}

struct TCutCase : tests::TNamedRow {
    std::string mark; // before everything else, as an editor saves it
    std::string body;
    cli::TTableFormat format;
    char delimiter;
    std::optional<cli::TEncodingChoice> encoding;
    // The byte whose place in the reads matters most, or NoByte for a case
    // that only ends an input.
    size_t telling;
};

bool Utf16(const TCutCase& row) {
    return row.encoding == cli::TEncodingChoice::Utf16 ||
           row.encoding == cli::TEncodingChoice::Utf16LittleEndian ||
           row.encoding == cli::TEncodingChoice::Utf16BigEndian;
}

bool LittleEndian(const TCutCase& row) {
    return row.encoding != cli::TEncodingChoice::Utf16BigEndian && row.mark != "\xFE\xFF";
}

// Records of x's that take the given number of bytes (at least two
// characters) in the case's encoding, in lines short enough that looking
// for the delimiter on the first line costs nothing.
std::string Padding(const TCutCase& row, size_t bytes) {
    const size_t width = Utf16(row) ? 2 : 1;
    const auto encoded = [&](const std::string& ascii) {
        if (width == 1) {
            return ascii;
        }
        std::string utf16(2 * ascii.size(), '\0');
        const size_t low = LittleEndian(row) ? 0 : 1;
        for (size_t at = 0; at < ascii.size(); ++at) {
            utf16[2 * at + low] = ascii[at];
        }
        return utf16;
    };
    constexpr size_t Line = 8192;
    const std::string line = encoded(std::string(Line - 1, 'x') + "\n");
    std::string padding;
    size_t left = bytes / width;
    for (; left >= 2 * Line; left -= Line) {
        padding += line;
    }
    return padding + encoded(std::string(left - 1, 'x') + "\n");
}

bool IsPadding(const TSeenRecord& record) {
    const std::string_view text = record.Text;
    return text.size() >= 2 && text.find_first_not_of('x') == text.size() - 1 &&
           record.LineEnd == "\n" && record.Fields.size() == 1 &&
           record.Fields[0] == text.substr(0, text.size() - 1) && record.Problem.empty();
}

std::vector<TSeenRecord> ReadRecords(const TCutCase& row, cli::TReadFunction read) {
    cli::TInput input(std::move(read));
    cli::TTableOptions options;
    options.Format = row.format;
    options.Delimiter = row.delimiter;
    options.Encoding = row.encoding;
    options.Header = false;
    options.NeedColumn = "1";
    options.LevelColumn = "1";
    cli::TTableReader reader(options, input);
    std::vector<TSeenRecord> records;
    cli::TRecord record;
    while (reader.Next(record)) {
        TSeenRecord& seen = records.emplace_back();
        seen.Text = record.Text;
        seen.LineEnd = record.LineEnd;
        seen.Line = record.Line;
        for (size_t i = 0; i < record.Fields.size(); ++i) {
            const cli::TFieldText field = reader.Field(record, i);
            seen.Fields.push_back(field.Kind == cli::TFieldText::TKind::Text   ? field.Text
                                  : field.Kind == cli::TFieldText::TKind::Null ? "<NULL>"
                                                                               : "<invalid>");
        }
        seen.Problem = reader.Problem(record).value_or("");
    }
    EXPECT_EQ(reader.Error(), 0);
    return records;
}

const TCutCase CutCases[] = {
    {"quoted_field", "", "\"a,b\",c\n", Csv, ',', {}, 4},
    {"doubled_quote", "", "\"say \"\"hi\"\"\",x\n", Csv, ',', {}, 5},
    {"doubled_quote_before_a_delimiter", "", "\"a\"\",b\",c\n", Csv, ',', {}, 3},
    {"quote_closing_a_field", "", "\"a\"\"\"\n", Csv, ',', {}, 4},
    {"delimiter_inside_quotes", "", "\"a;b\";c\n", Csv, ';', {}, 2},
    {"line_end_inside_quotes", "", "\"two\r\nlines\",x\r\n", Csv, ',', {}, 4},
    {"crlf", "", "a,b\r\nc,d\r\n", Csv, ',', {}, 3},
    {"bare_cr", "", "a,b\rc,d\r", Csv, ',', {}, 3},
    {"cr_ending_the_input", "", "a,b\r", Csv, ',', {}, NoByte},
    {"lf", "", "a,b\nc,d\n", Csv, ',', {}, 3},
    {"unclosed_quote", "", "a,\"b\nc", Csv, ',', {}, NoByte},
    {"mysql_null", "", "\\N\tb\n", MySql, '\t', {}, 0},
    {"mysql_escapes", "", "a\\tb\t\\N\tc\\\\\td\\\te\n", MySql, '\t', {}, 1},
    {"mysql_escaped_line_end", "", "two\\\nlines\t1\n", MySql, '\t', {}, 3},
    {"mysql_escaped_cr_before_lf", "", "a\\\r\nb\t1\n", MySql, '\t', {}, 1},
    {"mysql_crlf", "", "a\tb\r\nc\td\r\n", MySql, '\t', {}, 3},
    {"mysql_quoted", "", "\"say \\\"hi\\\", ok\",1\n", MySql, ',', {}, 5},
    {"mysql_backslash_ending_the_input", "", "a\tb\\", MySql, '\t', {}, NoByte},
    {"gbk_trail_byte_is_a_backslash", "", "\x81\\\t\xD5\xE2\n", MySql, '\t', Gbk, 0},
    {"gbk_csv", "", "\xD5\xE2,\xCA\xC7\n", Csv, ',', Gbk, 1},
    {"gbk_lead_byte_before_a_delimiter", "", "\x81\tb\n", MySql, '\t', Gbk, 0},
    {"gbk_run_with_backslash_trails", "", "\xD5\xE2\x81\\\x81\\\xCA\xC7\t\xB5\xB6\x81\\\n", MySql,
     '\t', Gbk, 3},
    {"gbk_run_ending_in_a_lone_lead", "", "\xD5\xE2\x81\tb\n", MySql, '\t', Gbk, 2},
    {"utf8_multibyte", "", "\xE4\xBA\x94,\xF0\x9F\x98\x80\n", Csv, ',', {}, 5},
    {"utf8_mark", "\xEF\xBB\xBF", "a,b\n", Csv, ',', {}, 0},
    {"utf16le_mark", "\xFF\xFE", "a\0,\0b\0\r\0\n\0"s, Csv, ',', cli::TEncodingChoice::Utf16, 6},
    {"utf16be_mark", "\xFE\xFF", "\0a\0,\0b\0\n"s, Csv, ',', cli::TEncodingChoice::Utf16, 6},
    {"utf16le_without_mark", "", "a\0,\0b\0\n\0"s, Csv, ',',
     cli::TEncodingChoice::Utf16LittleEndian, 4},
    {"utf16_surrogate_pair", "\xFF\xFE", "\x3D\xD8\x00\xDE,\0x\0\n\0"s, Csv, ',',
     cli::TEncodingChoice::Utf16, 2},
    {"utf16be_surrogate_pair", "\xFE\xFF", "\xD8\x3D\xDE\x00\0,\0x\0\n"s, Csv, ',',
     cli::TEncodingChoice::Utf16, 2},
    {"utf16_lone_surrogate", "\xFF\xFE", "\x3D\xD8,\0x\0\n\0"s, Csv, ',',
     cli::TEncodingChoice::Utf16, 2},
    {"utf16_odd_byte_ending_the_input", "\xFF\xFE",
     "1\0\n\0"
     "2"s,
     Csv, ',', cli::TEncodingChoice::Utf16, NoByte},
};

class ReadBoundary : public testing::TestWithParam<TCutCase> {
protected:
    const TCutCase& Row() const { return GetParam(); }
    std::string Input() const { return Row().mark + Row().body; }
    std::vector<TSeenRecord> ReadWhole() const {
        return ReadRecords(Row(), tests::ReadsPieces({Input()}));
    }
};

TEST_P(ReadBoundary, ReadsTheSameRecordsWhereverOneReadEnds) {
    const std::vector<TSeenRecord> whole = ReadWhole();
    ASSERT_FALSE(whole.empty());
    const std::string input = Input();
    for (size_t cut = 1; cut < input.size(); ++cut) {
        EXPECT_EQ(ReadRecords(Row(), tests::ReadsCutAt(input, cut)), whole) << "cut at " << cut;
    }
}

TEST_P(ReadBoundary, ReadsTheSameRecordsInReadsOfAnySize) {
    const std::vector<TSeenRecord> whole = ReadWhole();
    for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, Block}) {
        EXPECT_EQ(ReadRecords(Row(), tests::ReadsInSizes(Input(), size)), whole)
            << "reads of " << size;
    }
}

// The reader reads its deciding block before it finds the first record, so a
// cut only reaches the record scanner beyond it: a record that fills the
// block comes first. UTF-16 reaches the scanner as UTF-8, which the other
// rows cover; what is UTF-16's own happens as it is decoded, which the cuts
// above reach.
class ScannerBoundary : public ReadBoundary {};

TEST_P(ScannerBoundary, ReadsTheSameRecordsWhereverOneReadEndsAfterTheDecidingBlock) {
    const std::string before = Row().mark + Padding(Row(), cli::TTableReader::DecidingBlock + 1024);
    const std::string input = before + Row().body;
    const std::vector<TSeenRecord> whole = ReadRecords(Row(), tests::ReadsPieces({input}));
    ASSERT_GT(whole.size(), ReadWhole().size());
    for (size_t cut = before.size() + 1; cut < input.size(); ++cut) {
        EXPECT_EQ(ReadRecords(Row(), tests::ReadsCutAt(input, cut)), whole)
            << "cut at " << cut - before.size() << " of the case";
    }
}

// Rows sized so that the telling byte, then the one before it, then the one
// after it, stands first in each block the reader reads, from the first
// block to past the deciding block. Reads are as long as the reader asks.
class BlockBoundary : public ReadBoundary {};

TEST_P(BlockBoundary, ReadsTheSameRecordsWithTheTellingByteOnEveryBlockBoundary) {
    const size_t unit = Utf16(Row()) ? 2 : 1;
    const std::vector<TSeenRecord> alone = ReadWhole();
    const size_t blocks = cli::TTableReader::DecidingBlock / Block + 2;
    std::vector<TSeenRecord> expected;
    for (size_t block = 1; block <= blocks; ++block) {
        expected.insert(expected.end(), alone.begin(), alone.end());
    }
    for (const int shift : {0, -1, 1}) {
        std::string input = Row().mark;
        for (size_t block = 1; block <= blocks; ++block) {
            const size_t telling = block * Block - shift * static_cast<int>(unit);
            input += Padding(Row(), telling - Row().telling - input.size());
            input += Row().body;
            ASSERT_EQ(input[telling], Row().body[Row().telling]);
        }
        std::vector<TSeenRecord> read = ReadRecords(Row(), tests::ReadsPieces({input}));
        std::erase_if(read, IsPadding);
        // Lines differ with the padding before each copy of the case.
        ASSERT_EQ(read.size(), expected.size()) << "shift " << shift;
        for (size_t at = 0; at < read.size(); ++at) {
            read[at].Line = expected[at].Line;
        }
        EXPECT_EQ(read, expected) << "shift " << shift;
    }
}

// Where the scanner's blocks cut the case: a line of x's before it puts
// its telling byte at every place in two blocks and either side of them.
// The vector paths and the byte-at-a-time ones find the same records, and
// the case's own.
class VectorBoundary : public ReadBoundary {
protected:
    static std::vector<TSeenRecord> ReadWithVectors(bool vectors, const std::string& input,
                                                    const TCutCase& row) {
        cli::UseVectorPaths(vectors);
        std::vector<TSeenRecord> read = ReadRecords(row, tests::ReadsPieces({input}));
        cli::UseVectorPaths(true);
        return read;
    }
};

TEST_P(VectorBoundary, ReadsTheSameRecordsWhereverTheScannersBlocksCutTheCase) {
    const std::vector<TSeenRecord> alone = ReadWhole();
    constexpr size_t Blocks = 2 * cli::TStructuralScanner::BlockSize;
    for (size_t before = 2; before <= Blocks + 2; ++before) {
        const std::string input = Row().mark + std::string(before - 1, 'x') + "\n" + Row().body;
        std::vector<TSeenRecord> read = ReadWithVectors(true, input, Row());
        EXPECT_EQ(read, ReadWithVectors(false, input, Row())) << before << " bytes before";
        std::erase_if(read, IsPadding);
        ASSERT_EQ(read.size(), alone.size()) << before << " bytes before";
        for (size_t at = 0; at < read.size(); ++at) {
            EXPECT_EQ(read[at].Text, alone[at].Text) << before << " bytes before";
            EXPECT_EQ(read[at].Fields, alone[at].Fields) << before << " bytes before";
        }
    }
}

std::vector<TCutCase> CasesWhere(bool (*keep)(const TCutCase&)) {
    std::vector<TCutCase> kept;
    std::copy_if(std::begin(CutCases), std::end(CutCases), std::back_inserter(kept), keep);
    return kept;
}

const auto CaseName = [](const auto& info) {
    return std::string(info.param.name);
};

INSTANTIATE_TEST_SUITE_P(, ReadBoundary, testing::ValuesIn(CutCases), CaseName);
INSTANTIATE_TEST_SUITE_P(, ScannerBoundary, testing::ValuesIn(CasesWhere([](const TCutCase& row) {
                             return !Utf16(row);
                         })),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(, VectorBoundary, testing::ValuesIn(CasesWhere([](const TCutCase& row) {
                             return !Utf16(row);
                         })),
                         CaseName);
// A case that ends the input can have no rows after it.
INSTANTIATE_TEST_SUITE_P(, BlockBoundary, testing::ValuesIn(CasesWhere([](const TCutCase& row) {
                             return row.telling != NoByte;
                         })),
                         CaseName);

} // namespace
