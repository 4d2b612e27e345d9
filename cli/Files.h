#pragma once

#include <string>

namespace cli {

// Whether two descriptors are one regular file, as when a shell's ">>" or
// "1<>" makes a command's output its own input.
bool SameFile(int a, int b);

// A new version of a file, written to a temporary file in the same folder
// and put in the file's place only once all of it is written and on disk,
// with the file's permissions. Until then, and when anything fails or the
// program is interrupted, the file stays as it was and the temporary file
// is removed; a reader of the file sees the old version or the new, never
// half of one.
class TReplacement {
public:
    explicit TReplacement(const std::string& path);
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    // The error that kept the temporary file from being made (an errno
    // value), else 0.
    int Error() const { return error_; }
    int Descriptor() const { return descriptor_; }

    // Puts the new version in place, the old one kept as the path with
    // backupSuffix appended where that is not empty. An errno value, or 0.
    int Commit(const std::string& backupSuffix);

private:
    void Abandon();

    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    int error_ = 0;
};

} // namespace cli
