#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace cli {

class TLineReader;

enum class TTableCommand {
    Annotate, // the table again, with what Need and NeedLevel mean added to each record
    Check,    // the records whose Need and NeedLevel look wrong
};

// How a table's bytes are text, where no byte-order mark says it.
enum class TTextEncoding { Utf8, Gb18030, Utf16 };

struct TTableOptions {
    std::string FileName = "<stdin>"; // as messages name the input
    std::optional<char> Delimiter;    // nothing: the header line's
    std::string NeedColumn = "Need";  // a header name or a 1-based number
    std::string LevelColumn = "NeedLevel";
    std::optional<TTextEncoding> Encoding; // nothing: UTF-8 when it is valid, GB18030 otherwise
};

// Runs annotate or check over the table in. Returns the exit status: 0 when
// every record was read and made sense, 1 when some did not (annotate) or
// check found something, 2 when the table cannot be read as asked.
int RunTable(TTableCommand command, const TTableOptions& options, TLineReader& in,
             std::ostream& out, std::ostream& err);

} // namespace cli
