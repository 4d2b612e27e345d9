#include "cli/Io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace cli {

int OpenForReading(const std::string& path, int& error) {
    const int length = static_cast<int>(path.size());
    std::wstring wide(static_cast<size_t>(length), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, path.data(), length, wide.data(), length)));
    const int descriptor = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
    error = descriptor < 0 ? errno : 0;
    return descriptor;
}

void Close(int descriptor) {
    _close(descriptor);
}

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
