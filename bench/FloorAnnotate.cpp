// The floor for needlevel's table commands: reads a file (standard input
// without one) and writes each line back with a constant 78-byte suffix
// before its line end (LF or CRLF), as annotate adds three columns. Large
// buffered reads and writes and memchr for the line ends: no table reader can
// do less work. Lines stream through, so memory stays flat on a long line.
//   FloorAnnotate [FILE]

#include "FloorOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace floor_output;

constexpr char Suffix[] = ",需要转生等级与声望,佩戴需要转生等级=3,佩戴需要声望=120";
constexpr size_t SuffixSize = sizeof Suffix - 1;
static_assert(SuffixSize == 78);

char Input[BlockSize + 1]; // one byte more for a CR carried from the last block

// Writes the lines of Input[0, size); a CR at its end is kept back in Input[0],
// as the LF that makes it a line end may come with the next block.
bool PutLines(size_t size, size_t& carried) {
    const char* line = Input;
    const char* const end = Input + size;
    while (const char* lf = static_cast<const char*>(std::memchr(line, '\n', end - line))) {
        const char* lineEnd = lf > line && lf[-1] == '\r' ? lf - 1 : lf;
        if (!Put(line, lineEnd - line) || !Put(Suffix, SuffixSize) ||
            !Put(lineEnd, lf + 1 - lineEnd))
            return false;
        line = lf + 1;
    }
    carried = line < end && end[-1] == '\r' ? 1 : 0;
    if (!Put(line, end - line - carried))
        return false;
    if (carried)
        Input[0] = '\r';
    return true;
}

int Fail(const char* what) {
    std::fprintf(stderr, "FloorAnnotate: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const int input = argc > 1 ? open(argv[1], O_RDONLY) : STDIN_FILENO;
    if (input < 0)
        return Fail(argv[1]);
    size_t carried = 0;
    bool lineOpen = false; // the last line read has no line end yet
    for (;;) {
        const ssize_t got = read(input, Input + carried, BlockSize - carried);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Fail("read error");
        }
        if (got == 0)
            break;
        const size_t size = carried + static_cast<size_t>(got);
        lineOpen = Input[size - 1] != '\n';
        if (!PutLines(size, carried))
            return Fail("write error");
    }
    // A last line without a line end gets its suffix too.
    if (lineOpen && (!Put(Suffix, SuffixSize) || !Put(Input, carried)))
        return Fail("write error");
    if (!Flush())
        return Fail("write error");
    return 0;
}
