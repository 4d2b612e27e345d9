#pragma once

#include "cli/Cpu.h"
#include "cli/Encoding.h"
#include "cli/Scanner.h"
#include "cli/Streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// How fields are written. Csv: RFC 4180, a field may be quoted and a quote
// inside one is doubled. MySql: the text format of SELECT ... INTO OUTFILE,
// mysqldump --tab and mariadb --batch: a backslash escapes the character
// after it and \N is NULL; with "," or ";" fields may also be quoted, as
// OPTIONALLY ENCLOSED BY '"' writes them, and with tabs they never are.
// PostgreSql: COPY's text format: a backslash escapes too (\b \f \n \r \t \v,
// \NNN in octal, \xHH in hexadecimal, any other character itself), \N is
// NULL, and fields are never quoted.
enum class TTableFormat { Csv, MySql, PostgreSql };

struct TTableOptions {
    std::string FileName = "<stdin>"; // as messages name the input
    std::optional<char> Delimiter;    // nothing: the first line's
    TTableFormat Format = TTableFormat::Csv;
    bool Header = true; // false: the first line is a record, columns go by number or Columns
    std::vector<std::string> Columns; // the names of a table's columns that has no header
    std::string NeedColumn = "Need";  // a header name or a 1-based number
    std::string LevelColumn = "NeedLevel";
    std::optional<std::string> KeyColumn;    // a field each message names the record by
    std::optional<TEncodingChoice> Encoding; // nothing: a byte-order mark, or what the text is
};

// A table that cannot be read as asked: a missing column, a conflicting encoding.
class EUnreadableTable : public std::runtime_error {
public:
    EUnreadableTable(size_t line, const std::string& message)
        : std::runtime_error(message), Line(line) {}
    size_t Line; // 0 for the whole table
};

// A field's bytes within its record, quotes and escapes included.
struct TFieldSpan {
    size_t Begin = 0;
    size_t End = 0;
};

// A record's fields in order. They lie side by side, one delimiter
// between two, so each is kept as where it ends; and the reader makes room
// for a block's worth of them at once, so that each field it finds is one
// store, not a push with a check of its own.
class TFieldList {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // ends_[0] stands for a delimiter just before the record, so that the
    // first field begins at 0 as every other begins past its delimiter.
    TFieldSpan operator[](size_t index) const { return {ends_[index] + 1, ends_[index + 1]}; }

    void clear() { size_ = 0; }
    void Add(size_t end) {
        *Room(1) = end;
        ++size_;
    }
    // Where the ends of the next count fields go; Took says how many went there.
    size_t* Room(size_t count) {
        if (room_ - size_ < count) {
            room_ = size_ + std::max(count, room_);
            ends_.resize(1 + room_);
        }
        return ends_.data() + 1 + size_;
    }
    void Took(size_t count) { size_ += count; }

private:
    std::vector<size_t> ends_ = {SIZE_MAX};
    size_t room_ = 0; // for so many fields
    size_t size_ = 0;
};

// One record: every byte of it, in the reader's form (UTF-16 as UTF-8, the
// other encodings as they are), and where its fields lie.
struct TRecord {
    std::string_view Text;    // line end included
    std::string_view LineEnd; // "\n", "\r\n", "\r" or nothing at the end of the input
    size_t Line = 0;          // the line it starts on
    TFieldList Fields;
    size_t OpenQuoteLine = 0;   // a quoted field that begins on this line is never closed
    bool HalfCharacter = false; // UTF-16 input ends in the middle of it
    bool OpenEscape = false;    // MySQL's format: the input ends in a backslash

    std::string_view Body() const { return Text.substr(0, Text.size() - LineEnd.size()); }
    std::string_view Raw(size_t field) const {
        return Text.substr(Fields[field].Begin, Fields[field].End - Fields[field].Begin);
    }
    bool Blank() const { return Body().empty() && !HalfCharacter; }
    // A record that ends unfinished: a field added at its end would be no
    // field of its own, so it is only ever passed on as it is.
    bool Unfinished() const { return OpenQuoteLine != 0 || HalfCharacter || OpenEscape; }
};

// A field's text in UTF-8, NULL, or not text at all in the table's encoding.
struct TFieldText {
    enum class TKind { Text, Null, Invalid } Kind = TKind::Invalid;
    std::string Text;
};

// Reads a table: its encoding and delimiter, its header and the columns the
// options name, then one record at a time, each byte kept. Time is linear in
// the input; memory follows the longest record.
class TTableReader {
public:
    // How much of the input is read before the first record: the encoding
    // is decided on it when nothing names it, enough that a GBK export's
    // Chinese is never all valid UTF-8 by chance.
    static constexpr size_t DecidingBlock = 4 * 1024 * 1024;

    // Reads up to the header; throws EUnreadableTable.
    TTableReader(const TTableOptions& options, TInput& input);

    // The next record, valid until the next call; false at the end or on a read error.
    bool Next(TRecord& record);

    // Why a record cannot be read as text, or nothing: a quote never closed,
    // half a UTF-16 character, bytes that are not text in the encoding.
    std::optional<std::string> Problem(const TRecord& record) {
        if (!record.Unfinished() && KnownSound(record.Body())) {
            return std::nullopt; // as nearly every record is: no call for it
        }
        return ProblemOf(record);
    }

    TFieldText Field(const TRecord& record, size_t index) const;
    // "FILE:LINE: KEY VALUE: ", or "FILE: " for line 0, as messages begin.
    std::string Place(const TRecord* record, size_t line) const;
    // A column's header name without the blanks around it; empty without a header.
    std::string HeaderName(size_t index) const;
    // A column as messages name it: its header name, or "column 3".
    std::string ColumnName(size_t index) const;
    // The column a header name or a 1-based number names; nothing when none does.
    std::optional<size_t> FindColumn(std::string_view column) const;
    // The same, or EUnreadableTable naming the option.
    size_t Column(std::string_view column, std::string_view option) const;

    const TTableOptions& Options() const { return options_; }
    const std::vector<std::string>& Header() const { return header_; } // or --columns; else empty
    // The header row as read, when the table has one.
    const TRecord& HeaderRecord() const { return headerRecord_; }
    size_t NeedColumn() const { return needColumn_; }
    size_t LevelColumn() const { return levelColumn_; }
    char Delimiter() const { return delimiter_; }
    TTextEncoding Encoding() const { return encoding_; }
    // Whether the encoding was taken for GB18030 because the text is not UTF-8,
    // with no byte-order mark or --encoding to say so.
    bool EncodingGuessed() const { return encodingGuessed_; }
    bool HadMark() const { return input_.HadMark(); }
    bool Quoting() const; // whether a field may be quoted
    // Whether a backslash escapes and \N is NULL: MySQL's and PostgreSQL's formats.
    bool Escaping() const { return options_.Format != TTableFormat::Csv; }
    int Error() const { return input_.Error(); }
    std::optional<char> OddByte() const { return input_.OddByte(); }

    // A UTF-8 text as a field of this table: quoted or escaped as its format
    // needs, in its encoding (the reader's form), appended to out.
    void AppendField(std::string& out, std::string_view text);
    // The record's text up to end, its field's text replaced by text,
    // quoted as the field was; then its line end. Into out, which the caller
    // keeps from one record to the next.
    std::string_view ReplaceField(const TRecord& record, size_t index, std::string_view text,
                                  size_t end, std::string& out);

private:
    void DecideEncoding();
    void ReadHeader();
    TESSOLVA_HOT bool Scan(TRecord& record);
    std::optional<std::string> ToUtf8(std::string_view raw) const;
    std::optional<std::string> ProblemOf(const TRecord& record);
    bool IsSoundBody(std::string_view body);
    // Whether a body lies within the text found sound ahead.
    bool KnownSound(std::string_view body) const {
        return std::less_equal<>()(soundBegin_, body.data()) &&
               std::less<>()(body.data() + body.size(), soundEnd_);
    }
    std::string Unquote(std::string_view text) const;
    std::string Quote(std::string_view text) const;

    const TTableOptions& options_;
    TInput& input_;
    TTextEncoding encoding_ = TTextEncoding::Utf8;
    bool encodingAsked_ = false;
    bool encodingGuessed_ = false;
    bool mixReported_ = false;
    char delimiter_ = ',';
    std::optional<TStructuralScanner> scanner_; // made once the delimiter is known
    // Text ahead of the records found sound in the table's encoding in one
    // pass, [begin, end), until the text moves.
    const char* soundBegin_ = nullptr;
    const char* soundEnd_ = nullptr;
    bool leadBytes_ = false; // a double-byte lead takes the next byte with it
    std::vector<std::string> header_;
    std::string headerText_; // the header record's bytes, kept for the commands
    TRecord headerRecord_;
    size_t needColumn_ = 0;
    size_t levelColumn_ = 0;
    std::optional<size_t> keyColumn_;
    size_t nextLine_ = 1;
    size_t consumed_ = 0; // the last record handed out, consumed at the next call
    bool oddByteHandedOut_ = false;
    std::map<std::string, std::string, std::less<>> encoded_; // AppendField's texts, converted
};

} // namespace cli
