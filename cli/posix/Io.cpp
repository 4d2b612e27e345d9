/*
 * Wraps POSIX descriptor calls, handing errors back as errno values. A read or write may move
 * fewer bytes than asked, so callers must go on from the returned count. A read of nonzero size
 * that gives count 0 and error 0 is at the end of the file.
 */
#include "cli/Io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

// Repeats a read or write that a signal interrupted before it moved anything.
template <class TCall> TIoResult Uninterrupted(TCall call) {
    while (true) {
        const ssize_t count = call();
        if (count >= 0) {
            return {static_cast<size_t>(count), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

} // namespace

int OpenForReading(const std::string& path, int& error) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno means something only after a failure; success doesn't clear it.
    error = descriptor < 0 ? errno : 0;
    return descriptor;
}

void Close(int descriptor) {
    close(descriptor);
}

bool IsInteractive(int descriptor) {
    return isatty(descriptor) == 1;
}

TIoResult ReadSome(int descriptor, char* data, size_t size) {
    return Uninterrupted([&] { return read(descriptor, data, size); });
}

TIoResult WriteSome(int descriptor, const char* data, size_t size) {
    return Uninterrupted([&] { return write(descriptor, data, size); });
}

TIoResult WriteText(int descriptor, const char* data, size_t size) {
    return WriteSome(descriptor, data, size);
}

// A write gives EPIPE only where SIGPIPE is ignored, blocked or handled; by default the signal
// ends the process first.
bool IsBrokenPipe(int error) {
    return error == EPIPE;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

} // namespace cli
