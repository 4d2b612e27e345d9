#include "cli/Io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace cli {

// The C runtime's descriptor calls, which map the system's errors (a full
// disk, a closed pipe) to errno values as on every other system.
TIoResult ReadSome(int descriptor, char* data, size_t size) {
    const auto chunk = static_cast<unsigned>(std::min<size_t>(size, INT_MAX));
    const int count = _read(descriptor, data, chunk);
    if (count < 0) {
        return {0, errno};
    }
    return {static_cast<size_t>(count), 0};
}

TIoResult WriteSome(int descriptor, const char* data, size_t size) {
    const auto chunk = static_cast<unsigned>(std::min<size_t>(size, INT_MAX));
    const int count = _write(descriptor, data, chunk);
    if (count < 0) {
        // The runtime maps a pipe whose reader has gone to EINVAL; it is EPIPE.
        const DWORD system = GetLastError();
        const bool brokenPipe = system == ERROR_BROKEN_PIPE || system == ERROR_NO_DATA ||
                                system == ERROR_PIPE_NOT_CONNECTED;
        return {0, brokenPipe ? EPIPE : errno};
    }
    return {static_cast<size_t>(count), 0};
}

bool IsBrokenPipe(int error) {
    return error == EPIPE;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

} // namespace cli
