// needlevel annotate on arbitrary tables, in every format, delimiter,
// encoding and header setting, with the property the command exists for:
// apply takes the added fields away again and gives back the input's bytes
// exactly. And set, which rewrites NeedLevel fields, writes every record with
// as many fields as it read. And the reader finds the same records with its
// vector paths as without them. The first byte chooses the options and the
// lengths of the reads; the rest is the table.

#include "cli/Encoding.h"
#include "cli/Io.h"
#include "cli/NeedLevelTool.h"
#include "cli/Options.h"
#include "cli/Scanner.h"
#include "cli/Streams.h"
#include "cli/Table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Reads of lengths drawn from the seed, mostly a few bytes, now and then a
// whole block, so that a short table meets read boundaries everywhere and a
// long one meets the reader's own blocks too.
cli::TReadFunction ReadsInPieces(std::string_view bytes, uint8_t seed) {
    static constexpr size_t Lengths[] = {1, 2, 3, 7, 64, 4096, cli::TInput::BlockSize};
    uint32_t state = seed;
    return [bytes, state](char* data, size_t size) mutable -> cli::TIoResult {
        state = state * 1103515245u + 12345u;
        const size_t length = Lengths[(state >> 16) % std::size(Lengths)];
        const size_t count = std::min({size, length, bytes.size()});
        if (count > 0) {
            std::memcpy(data, bytes.data(), count);
            bytes.remove_prefix(count);
        }
        return {count, 0};
    };
}

// What a command wrote on its output, and its status.
struct TRun {
    int Status;
    std::string Out;
};

TRun Run(std::vector<std::string> args, std::string_view input, uint8_t seed) {
    cli::TInput in(ReadsInPieces(input, seed));
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunNeedLevel(args, in, out, err);
    return {status, out.str()};
}

std::vector<std::string> Options(uint8_t choice) {
    static const char* const Delimiters[] = {nullptr, ",", ";", "tab"};
    static const char* const Encodings[] = {nullptr,  "utf-8",    "gb18030",
                                            "utf-16", "utf-16le", "utf-16be"};
    std::vector<std::string> options;
    if (choice & 1) {
        options.insert(options.end(), {"--format", "mysql"});
    }
    if (const char* delimiter = Delimiters[(choice >> 1) & 3]) {
        options.insert(options.end(), {"--delimiter", delimiter});
    }
    if (choice & 8) {
        options.insert(options.end(), {"--no-header", "--need", "1", "--level", "2"});
    }
    if (const char* encoding = Encodings[(choice >> 4) % 6]) {
        options.insert(options.end(), {"--encoding", encoding});
    }
    return options;
}

struct TFieldCounts {
    std::vector<size_t> Counts; // empty where the table is refused
    std::optional<cli::TTextEncoding> ReadIn;
};

// The number of fields of each record of a table, as the reader finds them,
// read in the encoding given or, without one, in the one the options and
// the text decide.
TFieldCounts FieldCounts(const std::vector<std::string>& options, std::string_view table,
                         std::optional<cli::TTextEncoding> readIn = std::nullopt) {
    const auto parsed = cli::ParseArguments("set", options);
    cli::TTableOptions tableOptions = std::get<cli::TSettings>(parsed).Table;
    if (readIn) {
        tableOptions.Encoding = cli::ChoiceOf(*readIn);
    }
    cli::TInput in(ReadsInPieces(table, 0));
    TFieldCounts found;
    try {
        cli::TTableReader reader(tableOptions, in);
        cli::TRecord record;
        while (reader.Next(record)) {
            found.Counts.push_back(record.Blank() ? 0 : record.Fields.size());
        }
        found.ReadIn = reader.Encoding();
    } catch (const cli::EUnreadableTable&) {
        found.Counts.clear();
    }
    return found;
}

// Everything the reader finds in a table, record by record, as one text.
std::string RecordsSeen(const std::vector<std::string>& options, std::string_view table) {
    const auto parsed = cli::ParseArguments("set", options);
    cli::TTableOptions tableOptions = std::get<cli::TSettings>(parsed).Table;
    cli::TInput in(ReadsInPieces(table, 0));
    std::string seen;
    try {
        cli::TTableReader reader(tableOptions, in);
        cli::TRecord record;
        while (reader.Next(record)) {
            seen += std::to_string(record.Line) + " " + std::to_string(record.Text.size()) + " " +
                    std::to_string(record.LineEnd.size()) + " " +
                    std::to_string(record.OpenQuoteLine) + (record.HalfCharacter ? " half" : "") +
                    (record.OpenEscape ? " open" : "") + ":";
            for (size_t i = 0; i < record.Fields.size(); ++i) {
                const cli::TFieldSpan field = record.Fields[i];
                seen += " " + std::to_string(field.Begin) + "-" + std::to_string(field.End);
            }
            seen += " " + reader.Problem(record).value_or("") + "\n";
        }
    } catch (const cli::EUnreadableTable& error) {
        seen = std::string("unreadable: ") + error.what();
    }
    return seen;
}

// The scanner's vector paths and the UTF-8 check's are shortcuts: the
// byte-at-a-time paths must find the same on every input.
void CheckVectorPathsAgree(const std::vector<std::string>& options, std::string_view table) {
    const std::string vector = RecordsSeen(options, table);
    const bool vectorUtf8 = cli::IsValidUtf8(table);
    cli::UseVectorPaths(false);
    const std::string scalar = RecordsSeen(options, table);
    const bool scalarUtf8 = cli::IsValidUtf8(table);
    cli::UseVectorPaths(true);
    if (vector != scalar) {
        std::fprintf(stderr, "the vector paths read other records:\n%s\nthan:\n%s\n",
                     vector.c_str(), scalar.c_str());
        std::abort();
    }
    if (vectorUtf8 != scalarUtf8) {
        std::fprintf(stderr, "the vector UTF-8 check says %s\n", vectorUtf8 ? "valid" : "invalid");
        std::abort();
    }
}

void CheckSetKeepsFieldCounts(const std::vector<std::string>& options, std::string_view table,
                              uint8_t seed) {
    std::vector<std::string> set{"set", "--rule", "=> high=7"};
    set.insert(set.end(), options.begin(), options.end());
    const TRun changed = Run(set, table, seed);
    if (changed.Status == 2) {
        return;
    }
    // set's output is read in the encoding its input was read in: guessed
    // again, a text as odd as a run of NULs a byte shorter may look like
    // UTF-16 and be refused, which says nothing of the fields set wrote.
    const TFieldCounts before = FieldCounts(options, table);
    if (FieldCounts(options, changed.Out, before.ReadIn).Counts != before.Counts) {
        std::fprintf(stderr, "set changed a record's number of fields (status %d)\n",
                     changed.Status);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::vector<std::string> options = Options(data[0]);
    const std::string_view table(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> annotate{"annotate"};
    annotate.insert(annotate.end(), options.begin(), options.end());
    const TRun annotated = Run(annotate, table, data[0]);
    if (annotated.Status == 2) {
        return 0; // a table that cannot be read as asked is refused whole
    }
    std::vector<std::string> apply{"apply"};
    apply.insert(apply.end(), options.begin(), options.end());
    const TRun applied = Run(apply, annotated.Out, data[0]);
    if (applied.Out != table) {
        std::fprintf(stderr, "annotate | apply changed the table (status %d, %d)\n",
                     annotated.Status, applied.Status);
        std::abort();
    }
    CheckSetKeepsFieldCounts(options, table, data[0]);
    CheckVectorPathsAgree(options, table);
    return 0;
}
