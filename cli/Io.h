#pragma once

#include <cstddef>
#include <string>

namespace cli {

// What one read or write on a file descriptor did: the bytes it moved, or
// the error it met (an errno value; 0 for none). A read of 0 bytes with no
// error is the end of the input.
struct TIoResult {
    size_t Count = 0;
    int Error = 0;
};

// A file opened for reading by its UTF-8 path, or -1 with the error.
int OpenForReading(const std::string& path, int& error);
void Close(int descriptor);

// A person at a terminal or console reads the output as it is written.
bool IsInteractive(int descriptor);

TIoResult ReadSome(int descriptor, char* data, size_t size);
TIoResult WriteSome(int descriptor, const char* data, size_t size);
// Writes text for a person, UTF-8 inside, as its reader's system reads text:
// on Windows a file or a pipe gets it in the console's code page (the ANSI
// one without a console), as Windows' own tools write, a character the code
// page lacks as its default character ("?"); a console gets it as from
// WriteSome. Elsewhere text is UTF-8 and this is WriteSome.
TIoResult WriteText(int descriptor, const char* data, size_t size);

// The reader of the output went away: a pipe's other end was closed.
bool IsBrokenPipe(int error);

// The system's words for an errno value, "No space left on device".
std::string ErrorText(int error);

} // namespace cli
