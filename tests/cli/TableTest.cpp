/*
 * Checks how table text becomes lines, records and fields, using input held in memory except for
 * one test that reads a real pipe. Bytes pass from a read function into TInput, and TLineReader or
 * TTableReader takes them from there, so each helper builds the input first and keeps it alive
 * while the reader runs. The tests vary where reads end, how wide records are and where a fault
 * lies, because the results must not depend on any of these. Read errors, quoting of added fields
 * and UTF-8 validity are covered as well.
 */
#include "cli/Table.h"

#include "cli/Encoding.h"
#include "cli/Streams.h"
#include "tests/NamedRow.h"
#include "tests/cli/MemoryInput.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;

// Holds its own copies of the text and line end, so lines can be collected while the reader goes
// on filling a single line object.
struct TLine {
    std::string Text;
    std::string End;
    // Set where UTF-16 input stops in the middle of a two-byte unit.
    bool Half = false;
    bool operator==(const TLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TLine& line) {
    // The line end is printed escaped, so a failure shows whether it was \n, \r\n or \r.
    return os << "[" << line.Text << "|" << testing::PrintToString(line.End)
              << (line.Half ? "|half" : "") << "]";
}

std::vector<TLine> ReadLines(cli::TInput& input) {
    cli::TLineReader reader(input);
    std::vector<TLine> lines;
    cli::TLineReader::TLine line;
    while (reader.ReadLine(line)) {
        lines.push_back({std::string(line.Text), std::string(line.End), line.HalfCharacter});
    }
    return lines;
}

// Owns the input for the length of the call; the lines returned are copies and do not depend on
// it.
std::vector<TLine> ReadLines(cli::TReadFunction read) {
    cli::TInput input(std::move(read));
    return ReadLines(input);
}

struct LineCase : tests::TNamedRow {
    std::vector<std::string> pieces;
    std::vector<TLine> lines;
};

// A \r at the end of a read cannot be judged until the next byte shows whether \n follows, and the
// first bytes may or may not turn out to be a mark. Text comes out as UTF-8 without the mark: the
// lone surrogate D800 is kept as ED A0 80, and an odd last byte gives no text, only the half flag,
// on a line of its own if none is open. Literals are broken after some \x escapes because a
// following hex digit would be read as part of the escape; the s suffix keeps NULs.
const LineCase LineCases[] = {
    {"every_line_end", {"a\nb\r\nc\rd"}, {{"a", "\n"}, {"b", "\r\n"}, {"c", "\r"}, {"d", ""}}},
    {"crlf_split_across_reads", {"a\r", "\nb\r"}, {{"a", "\r\n"}, {"b", "\r"}}},
    {"utf8_mark_split_across_reads",
     {"\xEF", "\xBB\xBF"
              "1 2\n"},
     {{"1 2", "\n"}}},
    {"utf8_character_split_across_reads", {"\xE4\xBA", "\x94\n"}, {{"\xE4\xBA\x94", "\n"}}},
    {"not_a_mark_after_all", {"\xEF", "x\n"}, {{"\xEFx", "\n"}}},
    {"utf16_mark_and_unit_split",
     {"\xFF",
      "\xFE"
      "1",
      "\0\n\0"s},
     {{"1", "\n"}}},
    {"utf16_odd_byte_held_back",
     {"\xFF\xFE"
      "1\0\n\0"
      "2"s},
     {{"1", "\n"}, {"", "", true}}},
    {"utf16_odd_byte_after_text",
     {"\xFF\xFE"
      "1\0"
      "2"s},
     {{"1", "", true}}},
    {"utf16_lone_surrogate_kept",
     {"\xFE\xFF\xD8\x00\x00\x31"s},
     {{"\xED\xA0\x80"
       "1",
       ""}}},
};

class LineReader : public testing::TestWithParam<LineCase> {};

TEST_P(LineReader, ReadsLinesWhateverTheReadsCut) {
    EXPECT_EQ(ReadLines(tests::ReadsPieces(GetParam().pieces)), GetParam().lines);
}

TEST_P(LineReader, ReadsTheSameLinesWhereverOneReadEnds) {
    std::string text;
    for (const std::string& piece : GetParam().pieces) {
        text += piece;
    }
    // The bound includes the text's full size, so a read ending exactly after the last byte is
    // tried as well. The expected lines are the same for every cut.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        EXPECT_EQ(ReadLines(tests::ReadsCutAt(text, cut)), GetParam().lines) << "cut at " << cut;
    }
    // With single bytes, every mark, character, UTF-16 unit and \r\n is split wherever it can be.
    EXPECT_EQ(ReadLines(tests::ReadsInSizes(text, 1)), GetParam().lines) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(, LineReader, testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields of each record of a table, as the reader gives them in UTF-8.
std::vector<std::vector<std::string>> ReadTable(const std::string& table,
                                                cli::TTableOptions options = {}) {
    cli::TInput input(tests::ReadsPieces({table}));
    // Without a header there are no names to look up, so columns are given by number. Both are
    // column 1, which exists even in a table one field wide.
    options.Header = false;
    options.NeedColumn = "1";
    options.LevelColumn = "1";
    cli::TTableReader reader(options, input);
    std::vector<std::vector<std::string>> records;
    cli::TRecord record;
    while (reader.Next(record)) {
        // The reference stays valid while the fields are added, as records does not grow again
        // until the next record.
        std::vector<std::string>& fields = records.emplace_back();
        for (size_t i = 0; i < record.Fields.size(); ++i) {
            // The kind must be looked at: a NULL is not told by its text, and is written here as
            // the word NULL so that it can stand in the expected rows.
            const cli::TFieldText field = reader.Field(record, i);
            fields.push_back(field.Kind == cli::TFieldText::TKind::Null ? "NULL" : field.Text);
        }
    }
    return records;
}

using TRecords = std::vector<std::vector<std::string>>;

struct FieldCase : tests::TNamedRow {
    std::string table;
    cli::TTableFormat format;
    TRecords records;
};

constexpr auto Csv = cli::TTableFormat::Csv;
constexpr auto MySql = cli::TTableFormat::MySql;
constexpr auto PostgreSql = cli::TTableFormat::PostgreSql;

// Quotes count in CSV, and in the MySQL format when the delimiter is a comma, but not in MySQL's
// tab-separated form nor in PostgreSQL's. \N is NULL only as a whole field, so a\N gives aN.
// PostgreSQL takes at most three octal or two hexadecimal digits: \0101 is the character 010
// followed by 1, \x414 is A followed by 4, and \xg, having no digit, is just xg.
const FieldCase FieldCases[] = {
    {"plain", "a,b,c\n", Csv, {{"a", "b", "c"}}},
    {"empty_fields_kept", ",,\n", Csv, {{"", "", ""}}},
    {"quoted_delimiter", "\"a,b\",c\n", Csv, {{"a,b", "c"}}},
    {"doubled_quote", "\"say \"\"hi\"\"\",x\n", Csv, {{"say \"hi\"", "x"}}},
    {"line_break_inside_quotes",
     "\"two\r\nlines\",x\r\ny,z",
     Csv,
     {{"two\r\nlines", "x"}, {"y", "z"}}},
    {"blanks_kept", " a , b \n", Csv, {{" a ", " b "}}},
    {"quote_inside_unquoted_field_kept", "a\"b,c\n", Csv, {{"a\"b", "c"}}},
    {"text_after_closing_quote_kept", "\"a\"b,c\n", Csv, {{"ab", "c"}}},
    {"bare_cr_ends_records", "a,b\rc,d\r", Csv, {{"a", "b"}, {"c", "d"}}},
    {"tab_separated", "a\tb,c\td\n", Csv, {{"a", "b,c", "d"}}},
    {"mysql_escapes", "a\\tb\t\\N\tc\\\\\td\\\te\n", MySql, {{"a\tb", "NULL", "c\\", "d\te"}}},
    {"mysql_escaped_line_break",
     "two\\\nlines\t1\nx\t2\n",
     MySql,
     {{"two\nlines", "1"}, {"x", "2"}}},
    {"mysql_tab_separated_takes_quotes_as_text", "\"a\t\"b\n", MySql, {{"\"a", "\"b"}}},
    {"mysql_csv_quotes_and_escapes",
     "\"say \\\"hi\\\", ok\",1\n",
     MySql,
     {{"say \"hi\", ok", "1"}}},
    // \f and \v are characters of their own, as COPY writes them, not f and v.
    {"postgresql_escapes",
     "a\\fb\ta\\vb\t\\N\tc\\\\\t\\q\ta\\N\n",
     PostgreSql,
     {{"a\fb", "a\vb", "NULL", "c\\", "q", "aN"}}},
    {"postgresql_octal_and_hexadecimal",
     "\\101\\0101\t\\x41\\x414\\xg\t\\1\n",
     PostgreSql,
     {{"A\b1", "AA4xg", "\x01"}}},
    {"postgresql_never_quoted", "\"a\tb\"\n", PostgreSql, {{"\"a", "b\""}}},
};

class Fields : public testing::TestWithParam<FieldCase> {};

TEST_P(Fields, TakesOffQuotesAndEscapesAndKeepsEverythingElse) {
    cli::TTableOptions options;
    options.Format = GetParam().format;
    EXPECT_EQ(ReadTable(GetParam().table, options), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(, Fields, testing::ValuesIn(FieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fields are found a block of 64 bytes at a time and kept in a list that
// grows as a record needs: records wider than a block and than the list
// so far, a whole block of delimiters, and a narrow record between them.
TEST(TableReader, SplitsRecordsOfAnyWidth) {
    const auto record = [](size_t fields, const std::string& field) {
        TRecords::value_type record;
        for (size_t i = 0; i < fields; ++i) {
            // Numbering makes each field differ from its neighbours, so a lost or shifted one
            // shows; empty fields stay empty to give runs of bare delimiters.
            record.push_back(field + (field.empty() ? "" : std::to_string(i)));
        }
        return record;
    };
    // The narrow first record also settles the delimiter, which is taken from the first line. The
    // 130 empty fields are 129 commas and a line end, over two blocks of 64 with nothing between
    // them, and the single empty field is an empty line, which must still count as a record.
    const TRecords records = {record(3, "a"), record(200, "f"), record(2, "b"),   record(130, ""),
                              record(1, ""),  record(65, "x"),  record(500, "yz")};
    std::string table;
    for (const auto& fields : records) {
        for (size_t i = 0; i < fields.size(); ++i) {
            table += (i == 0 ? "" : ",") + fields[i];
        }
        table += "\n";
    }
    EXPECT_EQ(ReadTable(table), records);
}

TEST(TableReader, KeepsEveryByteOfEachRecordAndItsLineEnd) {
    const std::string table = "Need,NeedLevel\r\n10,\"1\r\n2\"\r3,4\n5,6";
    cli::TInput input(tests::ReadsPieces({table}));
    cli::TTableOptions options;
    cli::TTableReader reader(options, input);
    std::string all(reader.HeaderRecord().Text);
    std::vector<size_t> lines;
    cli::TRecord record;
    while (reader.Next(record)) {
        all += record.Text;
        lines.push_back(record.Line);
    }
    EXPECT_EQ(all, table);
    EXPECT_EQ(lines, (std::vector<size_t>{2, 4, 5}));
}

// Whether the reader names each record of a table in the encoding as not text.
std::vector<bool> NamedNotText(const std::string& table,
                               cli::TEncodingChoice encoding = cli::TEncodingChoice::Utf8) {
    cli::TInput input(tests::ReadsPieces({table}));
    cli::TTableOptions options;
    options.Header = false;
    options.NeedColumn = "1";
    options.LevelColumn = "2";
    options.Encoding = encoding;
    cli::TTableReader reader(options, input);
    std::vector<bool> named;
    cli::TRecord record;
    while (reader.Next(record)) {
        // One flag for each record in table order, so {false, true, false} says that only the
        // middle one was named.
        named.push_back(reader.Problem(record).has_value());
    }
    return named;
}

// The reader checks the text ahead of a record for UTF-8 in one pass, a
// vector's width at a time, and takes the records it found sound on trust.
// A fault at every place in two widths, at a record's end (just before its
// line end) or inside it, is named in its own record and in no other.
TEST(TableReader, NamesEachRecordThatIsNotUtf8AndNoOther) {
    // In order: a byte that UTF-8 never uses, a three-byte character cut short, a surrogate, a
    // continuation byte with no lead, and a code point past U+10FFFF.
    const std::string faults[] = {"\xFF", "\xE4\xB8", "\xED\xA0\x80", "\x80", "\xF4\x90\x80\x80"};
    const std::string good = "\xE4\xBA\x94,\xF0\x9F\x98\x80\n";
    for (const std::string& fault : faults) {
        for (size_t before = 0; before <= 70; ++before) {
            // A sound two-byte character stands right before the fault, so the check must find
            // where that one ends and the fault begins.
            const std::string atEnd = std::string(before, 'y') + "\xC3\xA9" + fault;
            // A whole character after the fault makes sure that sound text behind it does not hide
            // it.
            const std::string inside = atEnd + "\xE5\xB1\xA0";
            for (const std::string& bad : {atEnd, inside}) {
                EXPECT_EQ(NamedNotText(good + bad + "\n" + good), (std::vector{false, true, false}))
                    << before << " bytes before " << testing::PrintToString(bad);
                // Here the input ends right after the bad record, with no line end to follow a
                // sequence cut short.
                EXPECT_EQ(NamedNotText(good + bad), (std::vector{false, true}))
                    << before << " bytes before " << testing::PrintToString(bad) << " at the end";
            }
        }
    }
}

// The same for GB18030, checked 64 bytes at a time: a fault at every place
// in two blocks is named in its own record and in no other, the records
// around it longer than a block. A lead byte before the line end or a
// delimiter takes neither along.
TEST(TableReader, NamesEachRecordThatIsNotGb18030AndNoOther) {
    // In order: a byte that cannot lead, a lead with a wrong second byte, a four-byte sequence
    // whose last byte is no digit, and a lead with nothing of its own after it.
    const std::string faults[] = {"\xFF", "\x81\x7F", "\x81\x30\x81x", "\xD5"};
    const std::string pairs = "\xD5\xE2\xCA\xC7\x80\xB5\xB6"; // "这是", a euro, "刀"
    std::string good;
    // Each round adds 8 bytes, 7 of pairs and a comma, so the loop stops at 72, past one block of
    // 64.
    while (good.size() < 70) {
        good += pairs + ",";
    }
    // Replaces the last comma, so the record ends without an extra empty field.
    good.back() = '\n';
    for (const std::string& fault : faults) {
        for (size_t before = 0; before <= 130; ++before) {
            const std::string bad = pairs.substr(0, 4) + std::string(before, 'y') + fault;
            // In the first record the fault meets the line end, in the second a tab. Neither byte
            // can be the second half of a character, so D5 must be reported without swallowing it.
            for (const std::string& record : {bad, bad + "\t" + pairs}) {
                EXPECT_EQ(NamedNotText(good + record + "\n" + good, cli::TEncodingChoice::Gb18030),
                          (std::vector{false, true, false}))
                    << before << " bytes before " << testing::PrintToString(record);
            }
        }
    }
}

TEST(TableReader, TakesTheDelimiterFromTheFirstLineOutsideQuotes) {
    // What stands inside quotes does not count: in the second table the first line runs on past
    // the quoted break, and its semicolons win over the quoted comma and over the commas of the
    // next record. In the third, three tabs outweigh one comma.
    const std::pair<std::string, char> cases[] = {
        {"Id,Name,Need,NeedLevel\r\n", ','},
        {"Id;\"Long\nname, more\";Need;NeedLevel\n1;x,y,z,w;10;1\n", ';'},
        {"Id\tName, long\tNeed\tNeedLevel\n", '\t'},
        {"\"a;b;c\",Need,NeedLevel\n", ','},
    };
    for (const auto& [table, delimiter] : cases) {
        cli::TInput input(tests::ReadsPieces({table}));
        cli::TTableOptions options;
        EXPECT_EQ(cli::TTableReader(options, input).Delimiter(), delimiter) << table;
    }
}

TEST(TableReader, QuotesAddedFieldsOnlyWhereTheFormatNeedsIt) {
    cli::TInput input(tests::ReadsPieces({"Need,NeedLevel\n"}));
    cli::TTableOptions options;
    cli::TTableReader reader(options, input);
    const auto field = [&](std::string_view text) {
        std::string out;
        reader.AppendField(out, text);
        return out;
    };
    EXPECT_EQ(field("需要职业与等级"), "需要职业与等级");
    // A tab needs no quotes here, because the header has made the comma the delimiter.
    EXPECT_EQ(field("a\tb"), "a\tb");
    EXPECT_EQ(field("a,b"), "\"a,b\"");
    EXPECT_EQ(field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(field("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(field("-40"), "-40");
}

TEST(TableReader, EscapesAddedFieldsAsCopyWritesThem) {
    cli::TInput input(tests::ReadsPieces({"1\t2\n"}));
    cli::TTableOptions options;
    options.Format = cli::TTableFormat::PostgreSql;
    options.Header = false;
    options.NeedColumn = "1";
    options.LevelColumn = "2";
    cli::TTableReader reader(options, input);
    std::string out;
    // The length 19 takes in the NUL, where the literal would otherwise end. In the result the NUL
    // becomes \000, with all three digits, so that a digit after it could not be read as part of
    // it; the quote and comma stay bare, as COPY's text form gives them no meaning.
    reader.AppendField(out, std::string("a\\b\tc\nd\re\bf\fg\vh\0\"i,", 19));
    EXPECT_EQ(out, "a\\\\b\\tc\\nd\\re\\bf\\fg\\vh\\000\"i,");
}

// A pipe that already holds the text and whose writer has gone, so the
// reader meets the text and then the end with no thread on the other side.
TEST(Input, ReadsADescriptorToItsEnd) {
    const std::string text = "\xEF\xBB\xBF"
                             "a\r\nb";
    int ends[2] = {-1, -1};
#ifdef _WIN32
    // Binary mode keeps Windows from translating the \r\n. The 7 bytes of text fit easily in the
    // pipe, so the write below does not wait for a reader.
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(ends), 0);
#endif
    ASSERT_EQ(write(ends[1], text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    // Must come before the reading: while a write end is open, a read on the emptied pipe waits
    // for more instead of reporting the end.
    close(ends[1]);
    cli::TInput input(ends[0]);
    EXPECT_EQ(ReadLines(input), (std::vector<TLine>{{"a", "\r\n"}, {"b", ""}}));
    EXPECT_TRUE(input.HadMark());
    EXPECT_EQ(input.Error(), 0);
    close(ends[0]);
}

TEST(Input, StopsAtAReadErrorAndKeepsIt) {
    // With reads of one byte the error comes after many small reads, with BlockSize after a large
    // one; the outcome must be the same.
    for (const size_t most : {size_t{1}, cli::TInput::BlockSize}) {
        cli::TInput input(tests::ReadsPieces({"Need,NeedLevel\n1,2\n"}, most, EIO));
        cli::TTableOptions options;
        cli::TTableReader reader(options, input);
        cli::TRecord record;
        // The record that was complete before the error is still handed out.
        ASSERT_TRUE(reader.Next(record));
        EXPECT_EQ(record.Text, "1,2\n");
        // False alone could also mean the end of the table, so a caller has to ask Error
        // afterwards to tell the two apart.
        EXPECT_FALSE(reader.Next(record));
        EXPECT_EQ(reader.Error(), EIO);
    }
}

TEST(Input, TakesAReadThatClaimsMoreThanItsRoomForAnError) {
    // The result carries no error code, only an impossible count. The input must turn it into EIO
    // and add nothing to its text, since bytes beyond the room given were never part of the
    // buffer.
    cli::TInput input([](char*, size_t size) { return cli::TIoResult{size + 1, 0}; });
    EXPECT_FALSE(input.Fill());
    EXPECT_EQ(input.Error(), EIO);
    EXPECT_TRUE(input.Text().empty());
}

} // namespace

namespace {

struct Utf8Case : tests::TNamedRow {
    std::string text;
    bool valid;
};

// An overlong form spends more bytes than the character needs: C0 AF and E0 80 AF both spell the
// slash, 2F, and F0 8F BF BF spells U+FFFF, which fits in three. F4 8F BF BF is U+10FFFF, the last
// code point, and F4 90 80 80 is one past it. In the GBK row CD asks for a continuation byte from
// 80 to BF, but C0 follows.
const Utf8Case Utf8Cases[] = {
    {"ascii_past_a_block", "Need,NeedLevel,Name\r\n", true},
    {"two_three_and_four_bytes", "\xC3\xA9\xE5\xB1\xA0\xF0\x9F\x98\x80", true},
    {"largest_code_point", "\xF4\x8F\xBF\xBF", true},
    {"overlong_two_bytes", "\xC0\xAF", false},
    {"overlong_three_bytes", "\xE0\x80\xAF", false},
    {"overlong_four_bytes", "\xF0\x8F\xBF\xBF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"beyond_unicode", "\xF4\x90\x80\x80", false},
    {"cut_short_after_a_block", "12345678\xE5\xB1", false},
    {"lone_continuation", "a\x80", false},
    {"gbk", "\xCD\xC0\xC1\xFA", false},
};

class Utf8Validity : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, AcceptsWellFormedUtf8Only) {
    EXPECT_EQ(cli::IsValidUtf8(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(, Utf8Validity, testing::ValuesIn(Utf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
