// The floors' output: standard output written in 1 MiB blocks, as a table
// command's output buffer would, and the same for each floor so that they
// differ only in how they read.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace floor_output {

constexpr size_t BlockSize = 1 << 20;
inline char Output[BlockSize];
inline size_t OutputUsed = 0;

inline bool WriteAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

inline bool Flush() {
    const bool written = WriteAll(Output, OutputUsed);
    OutputUsed = 0;
    return written;
}

inline bool Put(const void* data, size_t size) {
    if (OutputUsed + size > BlockSize && !Flush())
        return false;
    if (size > BlockSize)
        return WriteAll(static_cast<const char*>(data), size);
    std::memcpy(Output + OutputUsed, data, size);
    OutputUsed += size;
    return true;
}

} // namespace floor_output
