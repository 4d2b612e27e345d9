#pragma once

#include "cli/Streams.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// One record of a delimited table: every byte of it, its line end included,
// and the line it starts on.
struct TRecord {
    std::string_view Text;
    size_t Line = 0;
};

// Reads the records of a table in RFC 4180's form: fields may be quoted,
// a quote inside a quoted field is doubled, and a line end inside quotes
// belongs to the field. Either line end, "\n" or "\r\n", ends a record.
class TRecordReader {
public:
    explicit TRecordReader(TLineReader& lines) : lines_(lines) {}

    // The next record, valid until the next call; false at the end or on an error.
    bool Next(char delimiter, TRecord& record);

private:
    TLineReader& lines_;
    std::string joined_; // a record of several lines
    size_t line_ = 0;    // lines read so far
};

// The record without its line end.
std::string_view WithoutLineEnd(std::string_view record);

// The fields of a record (without its line end), quotes taken off, into
// fields, whose strings are reused from one record to the next.
void SplitFields(std::string_view record, char delimiter, std::vector<std::string>& fields);

// A field as the format needs it: quoted when it holds the delimiter, a
// quote or a line break, with its quotes doubled.
std::string QuoteField(std::string_view field, char delimiter);

// The delimiter a header line uses most outside quotes, of ",", ";" and a
// tab; "," when it has none.
char DetectDelimiter(std::string_view header);

} // namespace cli
