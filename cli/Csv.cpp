/*
 * Reads delimited text record by record, splits records into fields and quotes fields for writing.
 * TRecordReader::Next takes physical lines and joins them for as long as EndsInsideQuotes finds a
 * quoted field open. SplitFields follows the same quoting rules on the finished record, so the two
 * must be changed together. A quote opens a field only as its first character.
 */
#include "cli/Csv.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

// Whether a record, read up to its end, is still inside a quoted field.
bool EndsInsideQuotes(std::string_view text, char delimiter) {
    bool quoted = false;
    bool fieldStart = true;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c == '"') {
                if (at + 1 < text.size() && text[at + 1] == '"') {
                    ++at; // a doubled quote stands for one
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        if (fieldStart && c == '"') {
            quoted = true;
        }
        // This is reached only outside quotes, where a line end starts a new field just as a
        // delimiter does.
        fieldStart = c == delimiter || c == '\n';
    }
    return quoted;
}

} // namespace

bool TRecordReader::Next(char delimiter, TRecord& record) {
    std::string_view line;
    if (!lines_.ReadLineWithEnd(line)) {
        return false;
    }
    record.Line = ++line_;
    if (!EndsInsideQuotes(line, delimiter)) {
        record.Text = line;
        return true;
    }
    // The next read replaces the view in line, so a record of several lines is gathered in a
    // string of the reader's own. A record of one line skips this copy.
    joined_.assign(line);
    while (EndsInsideQuotes(joined_, delimiter) && lines_.ReadLineWithEnd(line)) {
        ++line_;
        joined_.append(line);
    }
    record.Text = joined_; // an open quote at the end of the input takes the rest
    // A read error in the middle of a record gives false, so the part already joined is not taken
    // for a whole record.
    return lines_.Error() == 0;
}

std::string_view WithoutLineEnd(std::string_view record) {
    if (record.ends_with('\n')) {
        record.remove_suffix(1);
        // A "\r" is dropped only before a "\n"; one that ends the text by itself stays as data.
        if (record.ends_with('\r')) {
            record.remove_suffix(1);
        }
    }
    return record;
}

void SplitFields(std::string_view record, char delimiter, std::vector<std::string>& fields) {
    size_t count = 1;
    // The field is looked up anew at each use, because emplace_back may move the strings and leave
    // a kept reference dangling.
    const auto field = [&]() -> std::string& {
        return fields[count - 1];
    };
    if (fields.empty()) {
        fields.emplace_back();
    }
    fields[0].clear();
    bool quoted = false;
    bool fieldStart = true;
    // For example, a,"b,""c""" gives two fields, a and b,"c": the comma inside quotes is kept and
    // each doubled quote becomes one.
    for (size_t at = 0; at < record.size(); ++at) {
        const char c = record[at];
        if (quoted) {
            if (c != '"') {
                field() += c;
            } else if (at + 1 < record.size() && record[at + 1] == '"') {
                field() += '"';
                ++at;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == delimiter) {
            if (++count > fields.size()) {
                fields.emplace_back();
            }
            field().clear();
            fieldStart = true;
            continue;
        }
        if (fieldStart && c == '"') {
            quoted = true;
        } else {
            field() += c; // a quote inside an unquoted field is kept as it is
        }
        fieldStart = false;
    }
    // Strings left over from a longer record are cut off here. An empty record still gives one
    // empty field, since count starts at 1.
    fields.resize(count);
}

std::string QuoteField(std::string_view field, char delimiter) {
    const bool plain = std::none_of(field.begin(), field.end(), [&](char c) {
        return c == delimiter || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        return std::string(field);
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

char DetectDelimiter(std::string_view header) {
    constexpr std::array<char, 3> Candidates{',', ';', '\t'};
    std::array<size_t, 3> counts{};
    bool quoted = false;
    for (const char c : header) {
        if (c == '"') {
            // A doubled quote flips this twice and so leaves it as it was.
            quoted = !quoted;
        }
        for (size_t i = 0; i < Candidates.size(); ++i) {
            counts[i] += !quoted && c == Candidates[i] ? 1 : 0;
        }
    }
    size_t best = 0;
    for (size_t i = 1; i < Candidates.size(); ++i) {
        // Only a larger count wins, so a tie goes to the earlier candidate: "a;b;c,d" counts 1, 2
        // and 0 and gives ";", while "a;b,c" ties at 1 and gives ",".
        best = counts[i] > counts[best] ? i : best;
    }
    return Candidates[best];
}

} // namespace cli
