// needlevel as the tables page runs it, in a Web Worker: each run is one
// command line, its output and messages written to files of the worker's
// own file system, where the page reads them as the bytes they are.
#include "cli/Encoding.h"
#include "cli/Io.h"
#include "cli/Messages.h"
#include "cli/NeedLevelTool.h"
#include "cli/Options.h"
#include "cli/Table.h"

#include <cstddef>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// The pieces of a block of texts each ended by a NUL, as an argv's are.
std::vector<std::string> Pieces(std::string_view block) {
    std::vector<std::string> pieces;
    while (!block.empty()) {
        const size_t end = block.find('\0');
        pieces.emplace_back(block.substr(0, end));
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    return pieces;
}

bool Redirect(const std::string& path, int descriptor) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) {
        return false;
    }
    const bool moved = dup2(file, descriptor) == descriptor;
    close(file);
    return moved;
}

// The language the page is shown in, for needlevel's messages: gettext's
// LANGUAGE outranks what the browser's first language made LANG.
void UseLanguage(const std::string& language) {
    setenv("LANGUAGE", language.c_str(), 1);
    cli::UseUserLanguage();
}

std::string_view FormatName(cli::TTableFormat format) {
    switch (format) {
    case cli::TTableFormat::MySql:
        return "mysql";
    case cli::TTableFormat::PostgreSql:
        return "postgresql";
    case cli::TTableFormat::Csv:
        break;
    }
    return "csv";
}

cli::TEncodingChoice ChoiceOf(cli::TTextEncoding encoding) {
    switch (encoding) {
    case cli::TTextEncoding::Gb18030:
        return cli::TEncodingChoice::Gb18030;
    case cli::TTextEncoding::Utf16LittleEndian:
        return cli::TEncodingChoice::Utf16LittleEndian;
    case cli::TTextEncoding::Utf16BigEndian:
        return cli::TEncodingChoice::Utf16BigEndian;
    case cli::TTextEncoding::Utf8:
        break;
    }
    return cli::TEncodingChoice::Utf8;
}

// As --encoding names it, so that the page finds its own choice for it.
std::string_view EncodingOptionName(cli::TTextEncoding encoding) {
    for (const cli::TEncodingName& name : cli::EncodingNames) {
        if (name.Choice == ChoiceOf(encoding)) {
            return name.Names[0];
        }
    }
    return {};
}

std::string DelimiterName(char delimiter) {
    return delimiter == '\t' ? "tab" : std::string(1, delimiter);
}

std::string_view HeaderKind(const cli::TTableOptions& options) {
    return !options.Columns.empty() ? "columns" : options.Header ? "yes" : "no";
}

std::string Column(const cli::TTableReader& reader, size_t index) {
    return std::to_string(index + 1) + '\t' + reader.ColumnName(index);
}

// What the reader decided once past the header, one "NAME\tVALUE" a line;
// a column as its number and its name as messages show it.
void Describe(const cli::TTableReader& reader, std::ostream& out) {
    const cli::TTableOptions& options = reader.Options();
    out << "format\t" << FormatName(options.Format) << "\ndelimiter\t"
        << DelimiterName(reader.Delimiter()) << "\nencoding\t"
        << EncodingOptionName(reader.Encoding()) << "\nmark\t" << (reader.HadMark() ? "yes" : "no")
        << "\nguessed\t" << (reader.EncodingGuessed() ? "yes" : "no") << "\nheader\t"
        << HeaderKind(options) << "\nneed\t" << Column(reader, reader.NeedColumn()) << "\nlevel\t"
        << Column(reader, reader.LevelColumn()) << '\n';
    if (options.KeyColumn) {
        if (const auto key = reader.FindColumn(*options.KeyColumn)) {
            out << "key\t" << Column(reader, *key) << '\n';
        }
    }
}

// Reads the table as the command would, up to its header, and describes
// what was decided; false when it cannot be read so, which the command's
// own run reports.
bool DescribeTable(const std::vector<std::string>& args, const std::string& outputPath) {
    if (args.empty()) {
        return false;
    }
    auto parsed = cli::ParseArguments(args[0], std::span<const std::string>(args).subspan(1));
    auto* settings = std::get_if<cli::TSettings>(&parsed);
    if (!settings || settings->Operands.size() != 1) {
        return false;
    }
    cli::TTableOptions options = settings->Table;
    options.FileName = settings->Operands[0];
    int error = 0;
    const int descriptor = cli::OpenForReading(options.FileName, error);
    if (descriptor < 0) {
        return false;
    }
    bool described = false;
    try {
        cli::TInput input(descriptor);
        const cli::TTableReader reader(options, input);
        std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
        Describe(reader, out);
        described = bool(out.flush());
    } catch (const cli::EUnreadableTable&) {
    }
    cli::Close(descriptor);
    return described;
}

} // namespace

// The block holds the output's path, the messages' path, the language of
// the messages and then needlevel's arguments. Returns needlevel's status,
// or 2 when the files could not be made or anything at all went wrong:
// nothing escapes to the worker's script.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelRunToFiles(const char* block, size_t size) {
    try {
        std::vector<std::string> args = Pieces({block, size});
        if (args.size() < 3 || !Redirect(args[0], 1) || !Redirect(args[1], 2)) {
            return 2;
        }
        UseLanguage(args[2]);
        args.erase(args.begin(), args.begin() + 3);
        return cli::RunNeedLevelOnStandardStreams(args);
    } catch (...) {
        return 2;
    }
}

// The same block; writes to the output's file what the table reader
// decided for the command line (its format, delimiter, encoding, header and
// columns) instead of running it. 0 when it did, 2 when the table cannot be
// read so.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelDescribeToFile(const char* block, size_t size) {
    try {
        std::vector<std::string> args = Pieces({block, size});
        if (args.size() < 3) {
            return 2;
        }
        UseLanguage(args[2]);
        const std::string output = args[0];
        args.erase(args.begin(), args.begin() + 3);
        return DescribeTable(args, output) ? 0 : 2;
    } catch (...) {
        return 2;
    }
}
