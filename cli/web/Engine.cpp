// needlevel as the tables page runs it, in a Web Worker: each run is one
// command line, its output and messages written to files of the worker's
// own file system, where the page reads them as the bytes they are.
#include "cli/Messages.h"
#include "cli/NeedLevelTool.h"

#include <cstddef>
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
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

} // namespace

// The block holds the output's path, the messages' path and then
// needlevel's arguments. Returns needlevel's status, or 2 when the files
// could not be made or anything at all went wrong: nothing escapes to the
// worker's script.
extern "C" EMSCRIPTEN_KEEPALIVE int NeedLevelRunToFiles(const char* block, size_t size) {
    try {
        std::vector<std::string> args = Pieces({block, size});
        if (args.size() < 2 || !Redirect(args[0], 1) || !Redirect(args[1], 2)) {
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
        cli::UseUserLanguage();
        return cli::RunNeedLevelOnStandardStreams(args);
    } catch (...) {
        return 2;
    }
}
