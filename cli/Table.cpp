#include "cli/Table.h"

#include "cli/Csv.h"
#include "cli/Encoding.h"
#include "cli/Kinds.h"
#include "cli/Streams.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace cli {

namespace {

constexpr std::array<std::string_view, 3> AddedColumns{"NeedKind", "NeedLow", "NeedHigh"};

// A table that cannot be read as asked: a missing column, a conflicting encoding.
class EUnreadableTable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What the table's bytes are, and the conversions between them and UTF-8.
// The records are kept in the reader's form: the input's own bytes for
// UTF-8 and GB18030, UTF-8 for UTF-16, which is written back as read.
class TTableText {
public:
    TTableText(const TLineReader& reader, std::optional<TTextEncoding> asked) {
        using TReaderEncoding = TLineReader::TEncoding;
        const bool utf16 = reader.Encoding() == TReaderEncoding::Utf16LittleEndian ||
                           reader.Encoding() == TReaderEncoding::Utf16BigEndian;
        if (utf16) {
            if (asked && *asked != TTextEncoding::Utf16) {
                throw EUnreadableTable("the input starts with a UTF-16 byte-order mark");
            }
            encoding_ = TTextEncoding::Utf16;
            littleEndian_ = reader.Encoding() == TReaderEncoding::Utf16LittleEndian;
            mark_ = littleEndian_ ? "\xFF\xFE" : "\xFE\xFF";
            return;
        }
        if (asked == TTextEncoding::Utf16) {
            throw EUnreadableTable("the input has no UTF-16 byte-order mark");
        }
        if (reader.HadUtf8Mark()) {
            if (asked == TTextEncoding::Gb18030) {
                throw EUnreadableTable("the input starts with a UTF-8 byte-order mark");
            }
            mark_ = "\xEF\xBB\xBF";
            encoding_ = TTextEncoding::Utf8;
        } else {
            encoding_ = asked;
        }
    }

    // Without a name for the encoding, the first record with a byte outside
    // ASCII decides it: UTF-8 when that record is valid UTF-8.
    void See(std::string_view record) {
        if (!encoding_ && !IsAscii(record)) {
            encoding_ = IsValidUtf8(record) ? TTextEncoding::Utf8 : TTextEncoding::Gb18030;
        }
    }

    // A text of the table in UTF-8, valid until the next call, or nothing
    // when it is not valid text in its encoding.
    std::optional<std::string_view> ToUtf8(std::string_view text) {
        if (encoding_ == TTextEncoding::Gb18030) {
            std::optional<std::string> converted = Gb18030ToUtf8(text);
            if (!converted) {
                return std::nullopt;
            }
            converted_ = std::move(*converted);
            return converted_;
        }
        if (!IsValidUtf8(text)) {
            return std::nullopt;
        }
        return text;
    }

    // A UTF-8 text of ours in the reader's form, to stand among the table's bytes.
    std::string FromUtf8(std::string_view text) const {
        if (encoding_ != TTextEncoding::Gb18030) {
            return std::string(text);
        }
        const std::optional<std::string> converted = Utf8ToGb18030(text);
        if (!converted) {
            throw std::logic_error("a text of the kinds table has no GB18030 form");
        }
        return *converted;
    }

    // Whether the output is written as UTF-16, the records being read as UTF-8.
    bool Utf16() const { return encoding_ == TTextEncoding::Utf16; }
    bool LittleEndian() const { return littleEndian_; }

    const std::string& Mark() const { return mark_; }

    std::string_view Name() const {
        return encoding_ == TTextEncoding::Gb18030 ? "GB18030" : "UTF-8";
    }

private:
    std::optional<TTextEncoding> encoding_;
    std::string converted_; // the last text ToUtf8 converted
    bool littleEndian_ = false;
    std::string mark_; // the byte-order mark the input began with
};

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The column a header name or a 1-based number names.
size_t FindColumn(const std::vector<std::string>& header, const std::string& column) {
    const bool number =
        !column.empty() && column.find_first_not_of("0123456789") == std::string::npos;
    if (number) {
        const size_t index = std::stoul(column.substr(0, 9));
        if (index >= 1 && index <= header.size() && column.size() <= 9) {
            return index - 1;
        }
    } else {
        for (size_t i = 0; i < header.size(); ++i) {
            if (SameIgnoringCase(Trimmed(header[i]), Trimmed(column))) {
                return i;
            }
        }
    }
    throw EUnreadableTable("the header has no column '" + core::VisibleText(column) + "'");
}

class TTableRun {
public:
    TTableRun(TTableCommand command, const TTableOptions& options, TLineReader& in,
              std::ostream& out, std::ostream& err)
        : command_(command), options_(options), lines_(in), records_(in), out_(out), err_(err) {}

    int Run() {
        TRecord header;
        if (!records_.Next(',', header)) {
            Report(0, lines_.Error() == 0 ? "the table has no header row" : "cannot be read");
            return 2;
        }
        delimiter_ = options_.Delimiter.value_or(DetectDelimiter(header.Text));
        try {
            text_ = std::make_unique<TTableText>(lines_, options_.Encoding);
            ReadHeader(header);
        } catch (const EUnreadableTable& error) {
            Report(header.Line, error.what());
            return 2;
        }
        TRecord record;
        while (out_ && records_.Next(delimiter_, record)) {
            if (WithoutLineEnd(record.Text).empty()) {
                PassBlankLine(record); // no record, as in every CSV reader
                continue;
            }
            ++read_;
            text_->See(record.Text);
            if (command_ == TTableCommand::Annotate) {
                Annotate(record);
            } else {
                Check(record);
            }
        }
        if (command_ == TTableCommand::Check) {
            err_ << Place(0) << "records read: " << read_ << ", checked: " << checked_
                 << ", with other codes: " << otherCodes_ << ", findings: " << findings_ << '\n';
        }
        return findings_ > 0 ? 1 : 0;
    }

private:
    void ReadHeader(const TRecord& header) {
        text_->See(header.Text);
        const std::optional<std::string_view> names = text_->ToUtf8(WithoutLineEnd(header.Text));
        if (!names) {
            throw EUnreadableTable("the header is not valid " + std::string(text_->Name()));
        }
        SplitFields(*names, delimiter_, header_);
        needColumn_ = FindColumn(header_, options_.NeedColumn);
        levelColumn_ = FindColumn(header_, options_.LevelColumn);
        if (command_ == TTableCommand::Annotate) {
            out_ << text_->Mark();
            const std::array<std::string, AddedColumns.size()> names{std::string(AddedColumns[0]),
                                                                     std::string(AddedColumns[1]),
                                                                     std::string(AddedColumns[2])};
            Write(header, names);
        }
    }

    void PassBlankLine(const TRecord& record) {
        if (command_ == TTableCommand::Annotate) {
            Emit(record, record.Text);
        }
    }

    // The record with the added fields before its line end.
    void Write(const TRecord& record, std::span<const std::string> added) {
        const std::string_view body = WithoutLineEnd(record.Text);
        line_.assign(body);
        for (const std::string& field : added) {
            line_ += delimiter_;
            line_ += text_->FromUtf8(QuoteField(field, delimiter_));
        }
        line_.append(record.Text.substr(body.size()));
        Emit(record, line_);
    }

    // Writes a record's text, in the reader's form, as the output takes it.
    void Emit(const TRecord& record, std::string_view text) {
        if (!text_->Utf16()) {
            out_ << text;
        } else if (const std::optional<std::string> bytes =
                       Utf8ToUtf16(text, text_->LittleEndian())) {
            out_ << *bytes;
        } else {
            Report(record.Line, "cannot be written back as UTF-16"); // an odd byte at the end
        }
    }

    // Reads the record's fields in UTF-8 into fields_; false after reporting why not.
    bool ReadFields(const TRecord& record) {
        const std::optional<std::string_view> text = text_->ToUtf8(WithoutLineEnd(record.Text));
        if (!text) {
            Report(record.Line, "not valid " + std::string(text_->Name()) + " text");
            return false;
        }
        SplitFields(*text, delimiter_, fields_);
        return true;
    }

    // Puts what the record's Need and NeedLevel mean into added_; false
    // after reporting why they mean nothing.
    bool ReadMeaning(const TRecord& record) {
        if (std::max(needColumn_, levelColumn_) >= fields_.size()) {
            Report(record.Line, "has no " + Column(std::max(needColumn_, levelColumn_)) + " field");
            return false;
        }
        const std::string& needText = fields_[needColumn_];
        const std::string& levelText = fields_[levelColumn_];
        const std::optional<int32_t> need = core::TryStrToInt(needText);
        const std::optional<int32_t> level = core::TryStrToInt(levelText);
        if (!need) {
            ReportBadNeed(record, needText);
            return false;
        }
        if (!level) {
            Report(record.Line, core::EConvertError::MessageFor(core::VisibleText(levelText)));
            return false;
        }
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(*level);
        for (std::string& field : added_) {
            field.clear();
        }
        // Code 81 names two kinds: each added field holds both, joined by a tab.
        for (const core::TRequirementKind* kind : KindsOfCode(*need)) {
            if (!KindFits(*kind, halves)) {
                continue;
            }
            const std::string_view separator = added_[0].empty() ? "" : "\t";
            added_[0].append(separator).append(kind->ListText);
            AppendHalf(added_[1].append(separator), kind->LowCaption, halves.low);
            AppendHalf(added_[2].append(separator), kind->HighCaption, halves.high);
        }
        if (added_[0].empty()) {
            Report(record.Line, "no requirement kind has Need " + core::VisibleText(needText) +
                                    " with NeedLevel " + core::VisibleText(levelText));
            return false;
        }
        return true;
    }

    void Annotate(const TRecord& record) {
        if (ReadFields(record) && ReadMeaning(record)) {
            Write(record, added_);
        } else {
            Write(record, std::array<std::string, AddedColumns.size()>{});
        }
    }

    void Check(const TRecord& record) {
        if (!ReadFields(record)) {
            return;
        }
        if (fields_.size() != header_.size()) {
            Report(record.Line, "has " + std::to_string(fields_.size()) + " fields, the header " +
                                    std::to_string(header_.size()));
        }
        if (needColumn_ >= fields_.size()) {
            return;
        }
        const std::string& needText = fields_[needColumn_];
        const std::optional<int32_t> need = core::TryStrToInt(needText);
        if (!need) {
            ReportBadNeed(record, needText);
            return;
        }
        const std::span<const core::TRequirementKind* const> kinds = KindsOfCode(*need);
        if (kinds.empty()) {
            ++otherCodes_; // a code of the game's that no kind here describes
            return;
        }
        ++checked_;
        if (levelColumn_ >= fields_.size()) {
            return;
        }
        const std::string& levelText = fields_[levelColumn_];
        const std::optional<int32_t> level = core::TryStrToInt(levelText);
        if (!level) {
            Report(record.Line, core::EConvertError::MessageFor(core::VisibleText(levelText)));
            return;
        }
        CheckClasses(record, *need, kinds, core::UnpackNeedLevel(*level));
    }

    void CheckClasses(const TRecord& record, int32_t need,
                      std::span<const core::TRequirementKind* const> kinds,
                      core::TNeedLevelHalves halves) {
        const auto anyKind = [&](bool (*test)(const core::TRequirementKind&)) {
            return std::any_of(kinds.begin(), kinds.end(),
                               [&](const auto* kind) { return test(*kind); });
        };
        if (anyKind(LowHalfIsClass)) {
            CheckClass(record, need, "low", halves.low);
        }
        if (anyKind(HighHalfIsClass)) {
            CheckClass(record, need, "high", halves.high);
        }
    }

    void CheckClass(const TRecord& record, int32_t need, std::string_view half, int32_t value) {
        const std::vector<int32_t> classes = ClassNumbers();
        if (std::find(classes.begin(), classes.end(), value) != classes.end()) {
            return;
        }
        std::string allowed;
        for (size_t i = 0; i < classes.size(); ++i) {
            allowed += (i == 0                    ? ""
                        : i + 1 == classes.size() ? " or "
                                                  : ", ") +
                       core::IntToStr(classes[i]);
        }
        Report(record.Line, "the " + std::string(half) +
                                " half of NeedLevel is a class under Need " + core::IntToStr(need) +
                                ": " + allowed + ", not " + core::IntToStr(value));
    }

    // Need is the record's, not the window's: its column is named.
    void ReportBadNeed(const TRecord& record, std::string_view needText) {
        Report(record.Line, Column(needColumn_) + ": " +
                                core::EConvertError::MessageFor(core::VisibleText(needText)));
    }

    std::string Column(size_t index) const {
        return index < header_.size() ? core::VisibleText(Trimmed(header_[index]))
                                      : "column " + std::to_string(index + 1);
    }

    // "FILE:LINE: ", or "FILE: " for the whole table.
    std::string Place(size_t line) const {
        std::string place = core::VisibleText(options_.FileName);
        if (line > 0) {
            place += ":" + std::to_string(line);
        }
        return place + ": ";
    }

    void Report(size_t line, std::string_view message) {
        err_ << Place(line) << message << '\n';
        ++findings_;
    }

    TTableCommand command_;
    const TTableOptions& options_;
    TLineReader& lines_;
    TRecordReader records_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<TTableText> text_; // known once the header is read
    char delimiter_ = ',';
    std::vector<std::string> header_;
    std::vector<std::string> fields_; // of the record being read
    std::array<std::string, AddedColumns.size()> added_;
    std::string line_; // the record being written
    size_t needColumn_ = 0;
    size_t levelColumn_ = 0;
    size_t read_ = 0;
    size_t checked_ = 0; // records of a kind's code, whose NeedLevel was looked at
    size_t otherCodes_ = 0;
    size_t findings_ = 0;
};

} // namespace

int RunTable(TTableCommand command, const TTableOptions& options, TLineReader& in,
             std::ostream& out, std::ostream& err) {
    return TTableRun(command, options, in, out, err).Run();
}

} // namespace cli
