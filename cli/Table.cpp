#include "cli/Table.h"

#include "cli/Messages.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <bit>
#include <ostream>
#include <utility>

namespace cli {

namespace {

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// A byte that can follow a GBK lead byte in one character: a delimiter, a
// quote or a line end never can, so a stray lead byte takes none of them.
bool IsTrailByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x40 && byte <= 0xFE && byte != 0x7F) || (byte >= 0x30 && byte <= 0x39);
}

// Text without a byte-order mark that is UTF-16 all the same: a table's
// ASCII in UTF-16 has a NUL in nearly every other byte, and text has none.
bool LooksLikeUtf16(std::string_view text) {
    const std::string_view start = text.substr(0, 1024);
    const size_t pairs = start.size() / 2;
    size_t nuls[2] = {};
    for (size_t at = 0; at < 2 * pairs; ++at) {
        nuls[at % 2] += start[at] == '\0' ? 1 : 0;
    }
    return pairs >= 2 && std::max(nuls[0], nuls[1]) * 10 >= pairs * 9;
}

// The text up to its last line break, so that a block read from a pipe
// judges no character cut in two.
std::string_view WholeLines(std::string_view text, bool ended) {
    if (ended) {
        return text;
    }
    const size_t last = text.find_last_of("\r\n");
    return last == std::string_view::npos ? text : text.substr(0, last);
}

// Lines of a text that is not UTF-8 as a whole: those that are UTF-8 with
// more than ASCII in them, and those that are not UTF-8, by number.
struct TUtf8Lines {
    std::vector<size_t> Valid;
    std::vector<size_t> Invalid;
};

// Where the first line of text ends: at its first CR or LF, or at its end.
// Two searches for one byte each, as find_first_of looks up every byte in its set.
size_t FirstLineEnd(std::string_view text) {
    const size_t lineFeed = std::min(text.find('\n'), text.size());
    return std::min(text.substr(0, lineFeed).find('\r'), lineFeed);
}

// How many times a byte is in text, found by the C library's search.
size_t CountOf(std::string_view text, char byte) {
    size_t count = 0;
    for (size_t at = text.find(byte); at != std::string_view::npos; at = text.find(byte, at + 1)) {
        ++count;
    }
    return count;
}

// It stops once the lines that are not UTF-8 outnumber the others however
// many of the lines left are: the text is not UTF-8 then, whatever they are.
TUtf8Lines Utf8Lines(std::string_view text) {
    TUtf8Lines lines;
    // At most one line for each line end byte, and one after the last.
    size_t left = 1 + CountOf(text, '\n') + CountOf(text, '\r');
    size_t number = 1;
    while (!text.empty() && lines.Invalid.size() <= lines.Valid.size() + left) {
        const size_t end = FirstLineEnd(text);
        const std::string_view line = text.substr(0, end);
        if (!IsValidUtf8(line)) {
            lines.Invalid.push_back(number);
        } else if (std::any_of(line.begin(), line.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            lines.Valid.push_back(number);
        }
        const size_t next =
            std::min(end + (text.substr(end).starts_with("\r\n") ? 2 : 1), text.size());
        left -= next - end;
        text.remove_prefix(next);
        ++number;
    }
    return lines;
}

// "2, 5 and 9", of at most the first three.
std::string LineNumbers(const std::vector<size_t>& numbers) {
    std::vector<std::string> shown;
    for (size_t i = 0; i < std::min<size_t>(numbers.size(), 3); ++i) {
        shown.push_back(std::to_string(numbers[i]));
    }
    if (numbers.size() <= 3) {
        return ListOf(shown, TJoin::And);
    }
    // The first three of more, an open list: "4, 5, 6, ...".
    std::string text = shown[0];
    for (size_t i = 1; i < shown.size(); ++i) {
        text = Format(_("{0}, {1}"), {text, shown[i]});
    }
    return Format(_("{0}, {1}"), {text, "..."});
}

// The delimiter the first line uses most outside quotes (CSV) or escapes
// (MySQL, PostgreSQL), of ",", ";" and a tab; "," when it has none.
char DetectDelimiter(std::string_view text, TTableFormat format) {
    constexpr char Candidates[] = {',', ';', '\t'};
    size_t counts[3] = {};
    bool quoted = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (format != TTableFormat::Csv && c == '\\') {
            ++at;
            continue;
        }
        if (c == '"' && format == TTableFormat::Csv) {
            quoted = !quoted;
        } else if (!quoted && (c == '\r' || c == '\n')) {
            break; // the first physical line is the header's own
        }
        for (size_t i = 0; i < 3; ++i) {
            counts[i] += !quoted && c == Candidates[i] ? 1 : 0;
        }
    }
    size_t best = 0;
    for (size_t i = 1; i < 3; ++i) {
        best = counts[i] > counts[best] ? i : best;
    }
    return Candidates[best];
}

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::optional<size_t> ColumnNumber(std::string_view column) {
    const bool digits = !column.empty() && column.size() <= 9 &&
                        column.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) {
        return std::nullopt;
    }
    const size_t number = std::stoul(std::string(column));
    return number >= 1 ? std::optional<size_t>(number - 1) : std::nullopt;
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
        return (c | 0x20) - 'a' + 10;
    }
    return std::nullopt;
}

// The byte that COPY's escape at text[at], after its backslash, stands for;
// at moves to the escape's last character.
char PostgreSqlEscaped(std::string_view text, size_t& at) {
    const char c = text[at];
    if (IsOctalDigit(c)) {
        int value = 0;
        size_t end = at;
        while (end < text.size() && end < at + 3 && IsOctalDigit(text[end])) {
            value = value * 8 + (text[end++] - '0');
        }
        at = end - 1;
        return static_cast<char>(value & 0xFF);
    }
    if (c == 'x' && at + 1 < text.size() && HexDigit(text[at + 1])) {
        int value = *HexDigit(text[++at]);
        if (at + 1 < text.size() && HexDigit(text[at + 1])) {
            value = value * 16 + *HexDigit(text[++at]);
        }
        return static_cast<char>(value);
    }
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c;
    }
}

char MySqlEscaped(char c) {
    switch (c) {
    case '0':
        return '\0';
    case 'b':
        return '\b';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'Z':
        return '\x1A';
    default:
        return c;
    }
}

} // namespace

TTableReader::TTableReader(const TTableOptions& options, TInput& input)
    : options_(options), input_(input) {
    DecideEncoding();
    delimiter_ = options_.Delimiter.value_or(DetectDelimiter(input_.Text(), options_.Format));
    // MySQL ends lines with "\n" alone (or "\r\n" where told to); a CR
    // elsewhere is data, which INTO OUTFILE does not escape. COPY escapes it.
    const bool escaping = Escaping();
    bool special[256] = {}; // the bytes the scanner stops at
    for (const char c : {delimiter_, '\n'}) {
        special[static_cast<unsigned char>(c)] = true;
    }
    special[static_cast<unsigned char>('\r')] = !escaping;
    special[static_cast<unsigned char>('"')] = Quoting();
    if (escaping) {
        special[static_cast<unsigned char>('\\')] = true;
        // In GBK a backslash can be the second byte of a character.
        leadBytes_ = encoding_ == TTextEncoding::Gb18030;
        for (unsigned byte = 0x81; leadBytes_ && byte <= 0xFE; ++byte) {
            special[byte] = true;
        }
    }
    scanner_.emplace(special, delimiter_);
    ReadHeader();
}

bool TTableReader::Quoting() const {
    return options_.Format == TTableFormat::Csv ||
           (options_.Format == TTableFormat::MySql && delimiter_ != '\t');
}

void TTableReader::DecideEncoding() {
    const std::optional<TEncodingChoice> asked = options_.Encoding;
    encodingAsked_ = asked.has_value();
    if (asked == TEncodingChoice::Utf16LittleEndian || asked == TEncodingChoice::Utf16BigEndian) {
        input_.AssumeUtf16(asked == TEncodingChoice::Utf16LittleEndian);
    }
    input_.FillTo(DecidingBlock);
    const TTextEncoding read = input_.Encoding();
    if (read != TTextEncoding::Utf8) {
        if (asked == TEncodingChoice::Utf8 || asked == TEncodingChoice::Gb18030) {
            throw EUnreadableTable(1, _("the input starts with a UTF-16 byte-order mark"));
        }
        encoding_ = read;
        return;
    }
    if (input_.HadMark()) {
        if (asked && asked != TEncodingChoice::Utf8) {
            throw EUnreadableTable(1, _("the input starts with a UTF-8 byte-order mark"));
        }
        encoding_ = TTextEncoding::Utf8;
        return;
    }
    if (asked == TEncodingChoice::Utf16) {
        throw EUnreadableTable(1, _("the input has no UTF-16 byte-order mark: name its byte order "
                                    "with --encoding utf-16le or utf-16be"));
    }
    if (asked) {
        encoding_ = *asked == TEncodingChoice::Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Gb18030;
        return;
    }
    const std::string_view block = input_.Text();
    if (LooksLikeUtf16(block)) {
        throw EUnreadableTable(1, _("the input looks like UTF-16 without a byte-order mark: name "
                                    "its byte order with --encoding utf-16le or utf-16be"));
    }
    const std::string_view deciding = WholeLines(block, input_.Ended());
    if (IsValidUtf8(deciding)) {
        encoding_ = TTextEncoding::Utf8;
        return;
    }
    // GBK text now and then reads as UTF-8 for a line, seldom for most of
    // them; UTF-8 with a stray byte reads as GB18030 throughout, turning its
    // Chinese into other Chinese. Where the UTF-8 lines are as many as the
    // others, which it is cannot be told.
    const TUtf8Lines lines = Utf8Lines(deciding);
    if (!lines.Valid.empty() && lines.Valid.size() >= lines.Invalid.size()) {
        throw EUnreadableTable(
            lines.Invalid.front(),
            Format(NGettext("not UTF-8, though line {0} is: name the table's encoding with "
                            "--encoding (utf-8 or gb18030)",
                            "not UTF-8, though lines {0} are: name the table's encoding with "
                            "--encoding (utf-8 or gb18030)",
                            lines.Valid.size()),
                   {LineNumbers(lines.Valid)}));
    }
    encoding_ = TTextEncoding::Gb18030;
    encodingGuessed_ = true;
}

void TTableReader::ReadHeader() {
    const auto byNumber = [](const std::string& column) {
        return ColumnNumber(column).has_value();
    };
    if (!options_.Header && !options_.Columns.empty()) {
        header_ = options_.Columns;
    } else if (!options_.Header) {
        for (const std::string* column : {&options_.NeedColumn, &options_.LevelColumn}) {
            if (!byNumber(*column)) {
                throw EUnreadableTable(
                    0, Format(_("without a header, columns are named by number or by "
                                "--columns, not '{0}'"),
                              {core::VisibleText(*column)}));
            }
        }
    } else {
        TRecord header;
        if (!Next(header)) {
            throw EUnreadableTable(0, input_.Error() == 0 ? _("the table has no header row")
                                                          : _("cannot be read"));
        }
        if (const std::optional<std::string> problem = Problem(header)) {
            throw EUnreadableTable(header.Line, Format(_("the header is {0}"), {*problem}));
        }
        for (size_t i = 0; i < header.Fields.size(); ++i) {
            header_.push_back(Field(header, i).Text);
        }
        headerText_.assign(header.Text);
        headerRecord_ = header;
        headerRecord_.Text = headerText_;
        headerRecord_.LineEnd = std::string_view(headerText_).substr(header.Body().size());
    }
    needColumn_ = Column(options_.NeedColumn, "--need");
    levelColumn_ = Column(options_.LevelColumn, "--level");
    if (options_.KeyColumn) {
        keyColumn_ = Column(*options_.KeyColumn, "--key");
    }
    // A table without a header, read as if it had one, would lose its first record.
    const auto reads = [&](size_t column) {
        return column < header_.size() && core::TryStrToInt(header_[column]).has_value();
    };
    if (options_.Header && byNumber(options_.NeedColumn) && byNumber(options_.LevelColumn) &&
        reads(needColumn_) && reads(levelColumn_)) {
        throw EUnreadableTable(
            1, Format(_("the header's columns {0} and {1} hold numbers ('{2}' and '{3}'): for a "
                        "table without a header row, add --no-header"),
                      {options_.NeedColumn, options_.LevelColumn,
                       core::VisibleText(header_[needColumn_]),
                       core::VisibleText(header_[levelColumn_])}));
    }
}

std::optional<size_t> TTableReader::FindColumn(std::string_view column) const {
    if (const std::optional<size_t> number = ColumnNumber(column)) {
        if (!options_.Header || *number < header_.size()) {
            return number;
        }
        return std::nullopt;
    }
    for (size_t i = 0; i < header_.size(); ++i) {
        if (SameIgnoringCase(Trimmed(header_[i]), Trimmed(column))) {
            return i;
        }
    }
    return std::nullopt;
}

size_t TTableReader::Column(std::string_view column, std::string_view option) const {
    const std::optional<size_t> found = FindColumn(column);
    if (!found) {
        throw EUnreadableTable(
            1, Format(_("the header has no column '{0}'"), {core::VisibleText(column)}));
    }
    if (!ColumnNumber(column)) {
        const std::string name = Trimmed(column);
        const auto same = [&](const std::string& other) {
            return SameIgnoringCase(Trimmed(other), name);
        };
        if (std::count_if(header_.begin(), header_.end(), same) > 1) {
            throw EUnreadableTable(1, Format(_("two columns are named {0}: choose one with {1}"),
                                             {core::VisibleText(name), option}));
        }
    }
    return *found;
}

std::string TTableReader::HeaderName(size_t index) const {
    return index < header_.size() ? Trimmed(header_[index]) : std::string();
}

std::string TTableReader::ColumnName(size_t index) const {
    return index < header_.size() ? core::VisibleText(Trimmed(header_[index]))
                                  : Format(_("column {0}"), {std::to_string(index + 1)});
}

bool TTableReader::Next(TRecord& record) {
    input_.Consume(std::exchange(consumed_, 0));
    return Scan(record);
}

// Finds where the record ends and where its fields lie, in one pass over its
// bytes; what was scanned before a read is not scanned again.
TESSOLVA_HOT bool TTableReader::Scan(TRecord& record) {
    record.Fields.clear();
    record.OpenQuoteLine = 0;
    record.HalfCharacter = false;
    record.OpenEscape = false;
    const bool escaping = Escaping();
    size_t at = 0;
    size_t fieldBegin = 0;
    size_t lines = 0; // line ends inside the record
    bool quoted = false;
    size_t escaped = std::string_view::npos; // the byte the last backslash escaped
    const auto endFields = [&](uint64_t delimiters, size_t base) {
        size_t* const first = record.Fields.Room(TStructuralScanner::BlockSize);
        size_t* end = first;
        do {
            *end++ = base + static_cast<size_t>(std::countr_zero(delimiters));
            delimiters &= delimiters - 1;
        } while (delimiters != 0);
        fieldBegin = end[-1] + 1;
        record.Fields.Took(static_cast<size_t>(end - first));
    };
    while (true) {
        const std::string_view text = input_.Text();
        const char* const data = text.data();
        const size_t size = text.size();
        const bool ended = input_.Ended();
        bool needMore = false;
        while (at < size) {
            // Inside quotes a delimiter is text; outside them it only ends a field.
            at = quoted ? scanner_->NextPastDelimiters(data, at, size, [](uint64_t, size_t) {})
                        : scanner_->NextPastDelimiters(data, at, size, endFields);
            if (at == size) {
                break;
            }
            const char c = data[at];
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\r' || c == '\n') {
                size_t length = 1; // a "\n", as nearly every line ends
                if (c == '\r' && LineEndAt(text, at, ended, length) == TLineEnd::NeedMore) {
                    needMore = true;
                    break;
                }
                if (quoted) {
                    ++lines;
                    at += length;
                    continue;
                }
                size_t end = at;
                if (escaping && at > fieldBegin && data[at - 1] == '\r' && escaped != at - 1) {
                    --end; // "\r\n", as LINES TERMINATED BY '\r\n' writes
                    ++length;
                }
                record.Fields.Add(end);
                record.Text = {data, end + length};
                record.LineEnd = {data + end, length};
                record.Line = nextLine_;
                record.OpenQuoteLine = 0;
                nextLine_ += lines + 1;
                consumed_ = end + length;
                return true;
            }
            if ((c == '\\' && escaping) || (leadBytes_ && IsLeadByte(byte))) {
                if (at + 1 == size && !ended) {
                    needMore = true;
                    break;
                }
                if (c == '\\') {
                    lines += at + 1 < size && data[at + 1] == '\n' ? 1 : 0;
                    record.OpenEscape = at + 1 == size;
                    escaped = at + 1;
                    at = std::min(at + 2, size);
                } else {
                    // A Chinese field's run of characters in one go, not a
                    // stop each.
                    do {
                        at += at + 1 < size && IsTrailByte(data[at + 1]) ? 2 : 1;
                    } while (at + 1 < size && IsLeadByte(static_cast<unsigned char>(data[at])));
                }
                continue;
            }
            if (c == '"') {
                if (quoted) {
                    if (at + 1 == size && !ended) {
                        needMore = true;
                        break;
                    }
                    // A doubled quote stands for one; a single one closes the field.
                    const bool doubled = at + 1 < size && data[at + 1] == '"';
                    quoted = doubled;
                    at += doubled ? 2 : 1;
                } else {
                    if (at == fieldBegin) {
                        quoted = true;
                        record.OpenQuoteLine = nextLine_ + lines;
                    }
                    ++at;
                }
                continue;
            }
            ++at; // not reached: the scanner passes every delimiter
        }
        if (!needMore && ended) {
            const bool half = input_.OddByte().has_value() && !oddByteHandedOut_;
            if (size == 0 && !half) {
                return false;
            }
            // The last record had no line end, a quote left it open, or it
            // is only the half character.
            oddByteHandedOut_ = oddByteHandedOut_ || half;
            record.Fields.Add(size);
            record.Text = text;
            record.LineEnd = {};
            record.Line = nextLine_;
            record.HalfCharacter = half;
            if (!quoted) {
                record.OpenQuoteLine = 0;
            }
            nextLine_ += lines + 1;
            consumed_ = size;
            return true;
        }
        scanner_->Forget();
        soundBegin_ = soundEnd_ = nullptr;
        if (!input_.Fill() && input_.Error() != 0) {
            return false;
        }
    }
}

std::optional<std::string> TTableReader::ProblemOf(const TRecord& record) {
    if (record.OpenQuoteLine != 0) {
        return Format(_("a quoted field that begins on line {0} is never closed"),
                      {std::to_string(record.OpenQuoteLine)});
    }
    if (record.HalfCharacter) {
        return std::string(_("ends in half a UTF-16 character"));
    }
    if (record.OpenEscape) {
        return std::string(_("ends in a backslash that escapes nothing"));
    }
    const std::string_view body = record.Body();
    if (IsSoundBody(body)) {
        return std::nullopt;
    }
    std::string problem = Format(_("not valid {0} text"), {EncodingName(encoding_)});
    // A table that mixes encodings is said to once, where it first shows.
    if (!encodingAsked_ && !mixReported_ && encoding_ == TTextEncoding::Utf8 &&
        Gb18030ToUtf8(body)) {
        mixReported_ = true;
        problem = Format(_("not valid {0} text (it reads as {1}: the table mixes encodings; it "
                           "was read as UTF-8, as its start is)"),
                         {EncodingName(encoding_), EncodingName(TTextEncoding::Gb18030)});
    }
    return problem;
}

// Whether a record's body, before its line end, is text in the table's
// encoding (UTF-8 or GB18030; UTF-16 arrives as UTF-8). The text from a
// record on is checked in one pass as far as it is sound, so that the
// records after it are known to be text without a look of their own: a
// text that is sound up to a line end is text up to there, as a line end
// is a character of its own in both. A record the pass did not reach past
// is checked alone.
bool TTableReader::IsSoundBody(std::string_view body) {
    const bool chinese = encoding_ == TTextEncoding::Gb18030;
    const auto checkedAlone = [&] {
        return chinese ? IsValidGb18030(body) : IsValidUtf8(body);
    };
    const std::string_view text = input_.Text();
    const char* const begin = body.data();
    const char* const lineEnd = begin + body.size();
    const bool inText = std::less_equal<>()(text.data(), begin) &&
                        std::less<>()(lineEnd, text.data() + text.size());
    if (!inText) {
        return checkedAlone(); // the header's own copy, or the last record without a line end
    }
    if (!KnownSound(body)) {
        const std::string_view ahead = text.substr(static_cast<size_t>(begin - text.data()));
        soundBegin_ = begin;
        soundEnd_ = begin + (chinese ? Gb18030SoundPrefix(ahead) : VectorUtf8SoundPrefix(ahead));
    }
    return std::less<>()(lineEnd, soundEnd_) || checkedAlone();
}

std::optional<std::string> TTableReader::ToUtf8(std::string_view raw) const {
    if (encoding_ == TTextEncoding::Gb18030) {
        return Gb18030ToUtf8(raw);
    }
    if (!IsValidUtf8(raw)) {
        return std::nullopt;
    }
    return std::string(raw);
}

TFieldText TTableReader::Field(const TRecord& record, size_t index) const {
    if (index >= record.Fields.size()) {
        return {};
    }
    const std::string_view raw = record.Raw(index);
    if (Escaping() && raw == "\\N") {
        return {TFieldText::TKind::Null, {}};
    }
    std::optional<std::string> text = ToUtf8(raw);
    if (!text) {
        return {};
    }
    return {TFieldText::TKind::Text, Unquote(*text)};
}

std::string TTableReader::Unquote(std::string_view text) const {
    const bool escaping = Escaping();
    const bool quoted = Quoting() && text.starts_with('"');
    if (!quoted && (!escaping || text.find('\\') == std::string_view::npos)) {
        return std::string(text);
    }
    std::string field;
    field.reserve(text.size());
    bool inQuotes = quoted;
    for (size_t at = quoted ? 1 : 0; at < text.size(); ++at) {
        const char c = text[at];
        if (escaping && c == '\\' && at + 1 < text.size()) {
            ++at;
            field += options_.Format == TTableFormat::MySql ? MySqlEscaped(text[at])
                                                            : PostgreSqlEscaped(text, at);
        } else if (inQuotes && c == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
                field += '"';
                ++at;
            } else {
                inQuotes = false; // what follows the closing quote is kept as it is
            }
        } else {
            field += c;
        }
    }
    return field;
}

std::string TTableReader::Quote(std::string_view text) const {
    if (options_.Format == TTableFormat::PostgreSql) {
        // As COPY TO writes them; a NUL, which PostgreSQL's texts never hold, in octal.
        constexpr std::string_view Controls("\b\f\n\r\t\v", 6);
        constexpr std::string_view Letters = "bfnrtv";
        std::string escaped;
        for (const char c : text) {
            if (const size_t control = Controls.find(c); control != std::string_view::npos) {
                escaped.append("\\").append(1, Letters[control]);
            } else if (c == '\0') {
                escaped += "\\000";
            } else {
                if (c == '\\' || c == delimiter_) {
                    escaped += '\\';
                }
                escaped += c;
            }
        }
        return escaped;
    }
    if (options_.Format == TTableFormat::MySql) {
        std::string escaped;
        for (const char c : text) {
            const bool escapes = c == '\\' || c == delimiter_ || (c == '"' && Quoting());
            if (escapes) {
                escaped += '\\';
                escaped += c;
            } else if (c == '\n' || c == '\r' || c == '\t' || c == '\0') {
                escaped += '\\';
                escaped += c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : '0';
            } else {
                escaped += c;
            }
        }
        return escaped;
    }
    const bool plain = std::none_of(text.begin(), text.end(), [&](char c) {
        return c == delimiter_ || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

void TTableReader::AppendField(std::string& out, std::string_view text) {
    // Numbers and empty fields, most of what is added, need neither quotes
    // nor a conversion.
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    if (plain) {
        out += text;
        return;
    }
    // The other texts are the kinds table's, a few dozen: each is converted once.
    auto found = encoded_.find(text);
    if (found == encoded_.end()) {
        std::string field = Quote(text);
        if (encoding_ == TTextEncoding::Gb18030) {
            std::optional<std::string> converted = Utf8ToGb18030(field);
            if (!converted) {
                throw std::logic_error(_("a text of the program's has no GB18030 form"));
            }
            field = std::move(*converted);
        }
        found = encoded_.emplace(std::string(text), std::move(field)).first;
    }
    out += found->second;
}

std::string_view TTableReader::ReplaceField(const TRecord& record, size_t index,
                                            std::string_view text, size_t end, std::string& out) {
    const TFieldSpan span = record.Fields[index];
    const bool quoted = Quoting() && record.Raw(index).starts_with('"');
    out.assign(record.Text.substr(0, span.Begin));
    if (quoted) {
        out.append("\"").append(text).append("\"");
    } else {
        AppendField(out, text);
    }
    out += record.Text.substr(span.End, end - span.End);
    out += record.LineEnd;
    return out;
}

std::string TTableReader::Place(const TRecord* record, size_t line) const {
    std::string place = core::VisibleText(options_.FileName);
    if (line > 0) {
        place += ":" + std::to_string(line);
    }
    place += ": ";
    if (record && keyColumn_ && *keyColumn_ < record->Fields.size()) {
        const TFieldText key = Field(*record, *keyColumn_);
        const std::string shown = key.Kind == TFieldText::TKind::Text ? core::VisibleText(key.Text)
                                  : key.Kind == TFieldText::TKind::Null ? "NULL"
                                                                        : "?";
        // A header's name reads "Idx 431"; a column's number "column 1 = 431".
        const std::string separator = *keyColumn_ < header_.size() ? " " : " = ";
        place += ColumnName(*keyColumn_) + separator + shown + ": ";
    }
    return place;
}

} // namespace cli
