#pragma once

#include "cli/Encoding.h"
#include "cli/Settings.h"
#include "cli/Sql.h"
#include "cli/Streams.h"
#include "cli/Table.h"

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cli {

// One record's NeedLevel, before and after, and its Need.
struct TChange {
    int32_t Need = 0;
    int32_t Before = 0;
    int32_t After = 0;
};

// What --list says of a change: the halves that changed and, where the kind
// the record belongs to changed with them (the class half of code 45), the
// kind it belongs to now: "high 1 -> 2; now 需要转生等级与道士职业".
std::string ChangeDetail(const TChange& change);

// Writes text in the reader's form as the table's bytes: UTF-16 again where
// it was read as UTF-16.
class TTableWriter {
public:
    TTableWriter(const TTableReader& reader, TOutputSink& out) : reader_(reader), out_(out) {}
    void WriteMark(); // the byte-order mark the input began with, if any
    // A text in the reader's form, whole characters.
    void Write(std::string_view text) {
        const TTextEncoding encoding = reader_.Encoding();
        if (encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::Gb18030) {
            out_.Append(text); // inline: every record of a table comes this way
        } else {
            WriteUtf16(text);
        }
    }
    // The same for ASCII, numbers and line ends, which needs no looking into.
    void WriteAscii(std::string_view ascii);
    // A text in the reader's form and the line end after it: in bytes, in one
    // piece of the output, a line end being too short to be worth a copy's call.
    void WriteLine(std::string_view text, std::string_view lineEnd) {
        const TTextEncoding encoding = reader_.Encoding();
        constexpr size_t LongestLineEnd = 2;
        if ((encoding != TTextEncoding::Utf8 && encoding != TTextEncoding::Gb18030) ||
            text.size() > TOutputSink::BlockSize - LongestLineEnd) {
            Write(text);
            Write(lineEnd);
            return;
        }
        char* out = out_.Room(text.size() + LongestLineEnd);
        out = std::copy(text.begin(), text.end(), out);
        for (const char c : lineEnd) {
            *out++ = c;
        }
        out_.Advance(out);
    }
    // A record as it was read.
    void WriteRecord(const TRecord& record);
    // What follows a record's text: the half UTF-16 character it ended in, if it did.
    void WriteEnd(const TRecord& record) {
        if (record.HalfCharacter) {
            out_.Append(*reader_.OddByte()); // the byte it had, as it was
        }
    }
    // Appends a text in the reader's form to out as the table's bytes, for
    // what a command writes again and again: it is converted once.
    void Encode(std::string& out, std::string_view text) const;
    // Bytes already in the table's form.
    void WriteEncoded(std::string_view bytes) { out_.Append(bytes); }
    // For a command that puts a record's pieces straight into the output,
    // already in the table's bytes: as TOutputSink::Room and Advance.
    char* Room(size_t size) { return out_.Room(size); }
    void Advance(char* end) { out_.Advance(end); }

private:
    void WriteUtf16(std::string_view text);

    const TTableReader& reader_;
    TOutputSink& out_;
};

// Where a table command's output goes: the table itself, in its own
// encoding with its byte-order mark; nothing (a command whose output is its
// findings); a list of the changes (--list); or UPDATE statements for them
// (--sql), held back until every one of them can be written: every key of
// the table is known then, changed or not.
class TRecordOutput {
public:
    enum class TMode { Table, Findings, List, Sql };

    // Throws EUnreadableTable when the statements cannot name what they change.
    TRecordOutput(TMode mode, const TSettings& settings, const TTableReader& reader,
                  std::ostream& out);

    TMode Mode() const { return mode_; }
    // Whether the output still takes what is written to it.
    bool Good() const { return sink_.Good(); }
    // The stream itself, for what is not written through the table's writer.
    std::ostream& Out() { return sink_.Stream(); }

    // The byte-order mark the table began with, in the table's mode.
    void Begin();
    // A record as it was read, left as it is.
    void Pass(const TRecord& record);
    // A record as it is to be written, its text in the reader's form with
    // its line end, and the change made to it if there is one.
    void Write(const TRecord& record, std::string_view text,
               const std::optional<TChange>& change = std::nullopt) {
        Write(record, std::span(&text, 1), change);
    }
    // The same for a text in pieces, as a command that cuts a record up has it.
    // Inline for the table itself: every record of a table comes this way.
    void Write(const TRecord& record, std::span<const std::string_view> pieces,
               const std::optional<TChange>& change = std::nullopt) {
        if (mode_ != TMode::Table) {
            WriteElsewhere(record, change);
            return;
        }
        for (const std::string_view piece : pieces) {
            writer_.Write(piece);
        }
        writer_.WriteEnd(record);
    }
    // The same for a record's text up to its line end, which follows it.
    void WriteBody(const TRecord& record, std::string_view body) {
        if (mode_ != TMode::Table) {
            WriteElsewhere(record, std::nullopt);
            return;
        }
        writer_.WriteLine(body, record.LineEnd);
        writer_.WriteEnd(record);
    }
    // The header row as it is to be written, in the table's mode only.
    void WriteHeader(const TRecord& header, std::string_view text);
    // For a command that writes each record in pieces, in the table's mode only.
    TTableWriter& Writer() { return writer_; }
    // Writes what was held back; the exit status: 2 when the statements
    // cannot be written, else 0.
    int Finish(std::ostream& err);
    // Whether the statements were held back for good: none of the changes
    // counted is made.
    bool Withheld() const { return failure_.has_value(); }

private:
    // Write in the other modes: the change listed or made a statement.
    void WriteElsewhere(const TRecord& record, const std::optional<TChange>& change);
    void Statement(const TRecord& record, const std::optional<TChange>& change);
    const std::string& CachedDetail(const TChange& change); // ChangeDetail's, remembered
    // Why the record's key cannot name its row in a statement, or nothing.
    std::optional<std::string> KeyProblem(const TRecord& record, const TFieldText& key,
                                          bool changed);

    TMode mode_;
    bool markAdded_ = false; // --bom's, for a UTF-8 table that has none
    const TTableReader& reader_;
    TOutputSink sink_;
    TTableWriter writer_;
    std::optional<TSqlUpdates> sql_;
    std::optional<size_t> keyColumn_;
    std::vector<std::string> statements_;
    TKeyRegister keys_;
    std::optional<std::string> failure_; // the first reason the statements cannot be written
    // --list's detail of each change seen, by its Need, Before and After: a
    // rule changes many records alike, and the detail takes a dozen strings.
    std::unordered_map<uint64_t, std::string> details_;
    int32_t detailsNeed_ = 0; // the Need the details are of
};

} // namespace cli
