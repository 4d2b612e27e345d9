// needlevel annotate on arbitrary tables, in every format, delimiter,
// encoding and header setting, with the property the command exists for:
// apply takes the added fields away again and gives back the input's bytes
// exactly. The first byte chooses the options; the rest is the table.

#include "cli/NeedLevelTool.h"
#include "cli/Streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// A file descriptor that reads as the given bytes.
class TMemoryFile {
public:
    explicit TMemoryFile(std::string_view bytes) : descriptor_(memfd_create("table", 0)) {
        if (descriptor_ < 0 ||
            write(descriptor_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            lseek(descriptor_, 0, SEEK_SET) != 0) {
            std::abort();
        }
    }
    ~TMemoryFile() { close(descriptor_); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// What a command wrote on its output, and its status.
struct TRun {
    int Status;
    std::string Out;
};

TRun Run(std::vector<std::string> args, std::string_view input) {
    TMemoryFile file(input);
    cli::TInput in(file.Descriptor());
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::vector<std::string> options = Options(data[0]);
    const std::string_view table(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> annotate{"annotate"};
    annotate.insert(annotate.end(), options.begin(), options.end());
    const TRun annotated = Run(annotate, table);
    if (annotated.Status == 2) {
        return 0; // a table that cannot be read as asked is refused whole
    }
    std::vector<std::string> apply{"apply"};
    apply.insert(apply.end(), options.begin(), options.end());
    const TRun applied = Run(apply, annotated.Out);
    if (applied.Out != table) {
        std::fprintf(stderr, "annotate | apply changed the table (status %d, %d)\n",
                     annotated.Status, applied.Status);
        std::abort();
    }
    return 0;
}
