#include "cli/Io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

TIoResult ReadSome(int descriptor, char* data, size_t size) {
    while (true) {
        const ssize_t count = read(descriptor, data, size);
        if (count >= 0) {
            return {static_cast<size_t>(count), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

TIoResult WriteSome(int descriptor, const char* data, size_t size) {
    while (true) {
        const ssize_t count = write(descriptor, data, size);
        if (count >= 0) {
            return {static_cast<size_t>(count), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

bool IsBrokenPipe(int error) {
    return error == EPIPE;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

} // namespace cli
