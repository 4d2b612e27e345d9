/*
 * Replaces a file's content by way of a temporary written beside it, and tells whether two
 * descriptors lead to one disk file. The constructor creates the temporary and opens a descriptor
 * on it; after the writing, Commit puts it in the original's place, while Abandon, which the
 * destructor also runs, deletes it. A console handler shares the temporary's path through a buffer
 * and a flag, so an interrupted process removes it too. System errors are reported as errno
 * values.
 */
#include "cli/Files.h"

#include "cli/win32/Wide.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <string>
#include <windows.h>

namespace cli {

namespace {

// The temporary file a Ctrl+C or a closed console is to remove. The handler
// runs on a thread of its own, so it reads only a fixed buffer.
wchar_t pendingTemporary[MAX_PATH * 4];
// 1 while the buffer holds a path to delete. The process has one such slot, so it serves one
// replacement at a time.
volatile LONG temporaryPending = 0;

// The exchange takes the flag from 1 to 0 in one step, so a second event finds nothing to delete.
BOOL WINAPI RemoveTemporary(DWORD) {
    if (InterlockedCompareExchange(&temporaryPending, 0, 1) == 1) {
        DeleteFileW(pendingTemporary); // opened to allow it; gone once the process is
    }
    return FALSE; // and the process ends as it would have
}

// Never gives 0, so callers can take any result for a failure; codes not listed become EIO.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}

// The handle still belongs to the descriptor: close it with _close, not CloseHandle.
HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

} // namespace

// A file's index on its volume as the system's own layer gives it. Wine
// (8.0) fails GetFileInformationByHandle on a standard handle it inherited
// from a Unix shell's redirection, but answers this; once it answers both,
// this can go.
std::optional<int64_t> FileIndexOf(HANDLE file) {
    using TQuery = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
    static const auto query = reinterpret_cast<TQuery>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int FileInternalInformation = 6;
    struct {
        void* Status;
        ULONG_PTR Information;
    } done{};
    LARGE_INTEGER index{};
    if (!query || query(file, &done, &index, sizeof index, FileInternalInformation) != 0) {
        return std::nullopt;
    }
    return index.QuadPart;
}

// Pipes, consoles and bad descriptors are never the same file here, even when a descriptor is
// compared with itself.
bool SameFile(int a, int b) {
    const HANDLE one = HandleOf(a);
    const HANDLE other = HandleOf(b);
    if (one == INVALID_HANDLE_VALUE || other == INVALID_HANDLE_VALUE ||
        GetFileType(one) != FILE_TYPE_DISK || GetFileType(other) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (GetFileInformationByHandle(one, &first) && GetFileInformationByHandle(other, &second)) {
        return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh &&
               first.nFileIndexLow == second.nFileIndexLow;
    }
    // Without the volumes, two files of one index and size are taken for one:
    // the worst that can come of it is a refusal.
    const std::optional<int64_t> firstIndex = FileIndexOf(one);
    LARGE_INTEGER firstSize{};
    LARGE_INTEGER secondSize{};
    // The first test matters: two failed queries give two empty optionals, which compare equal.
    return firstIndex && firstIndex == FileIndexOf(other) && GetFileSizeEx(one, &firstSize) &&
           GetFileSizeEx(other, &secondSize) && firstSize.QuadPart == secondSize.QuadPart;
}

// The file must already exist, as its attributes are copied to the temporary. On failure error_ is
// set and no temporary is left.
TReplacement::TReplacement(const std::string& path) : path_(path) {
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error_ = ErrnoOf(GetLastError());
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error_ = EISDIR;
        return;
    }
    // For "a.txt" in process 1234 the names run from "a.txt.needlevel-1234-0" to
    // "a.txt.needlevel-1234-99"; CREATE_NEW refuses a taken one. Staying in the same folder lets
    // Commit finish with a rename.
    for (unsigned attempt = 0; descriptor_ < 0 && attempt < 100; ++attempt) {
        const std::string name = path + ".needlevel-" + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(attempt);
        // The read-only attribute is dropped because DeleteFileW fails on a read-only file.
        const HANDLE file =
            CreateFileW(Widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, attributes & ~FILE_ATTRIBUTE_READONLY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            error_ = ErrnoOf(GetLastError());
            return;
        }
        // On success the descriptor owns the handle, and _close releases both.
        descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (descriptor_ < 0) {
            CloseHandle(file);
            DeleteFileW(Widen(name).c_str());
            error_ = EMFILE;
            return;
        }
        temporary_ = name;
    }
    if (descriptor_ < 0) {
        error_ = EEXIST;
        return;
    }
    const std::wstring temporary = Widen(temporary_);
    // The strict comparison leaves room for the terminator. A longer path goes without the
    // handler, but Abandon still deletes it.
    if (temporary.size() < sizeof pendingTemporary / sizeof pendingTemporary[0]) {
        temporary.copy(pendingTemporary, temporary.size());
        pendingTemporary[temporary.size()] = L'\0';
        // Raised only after the path is complete, since the handler may read it at once from its
        // own thread.
        InterlockedExchange(&temporaryPending, 1);
        SetConsoleCtrlHandler(RemoveTemporary, TRUE);
    }
}

TReplacement::~TReplacement() {
    Abandon();
}

// Does nothing when called again or after a successful Commit: the descriptor is then -1 and the
// name empty.
void TReplacement::Abandon() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        InterlockedExchange(&temporaryPending, 0);
        SetConsoleCtrlHandler(RemoveTemporary, FALSE);
        DeleteFileW(Widen(temporary_).c_str());
        temporary_.clear();
    }
}

// Needs the open descriptor of a successful construction. The first error is kept, skips the later
// steps and deletes the temporary.
int TReplacement::Commit(const std::string& backupSuffix) {
    int error = 0;
    if (!FlushFileBuffers(HandleOf(descriptor_))) {
        error = ErrnoOf(GetLastError());
    }
    if (_close(descriptor_) != 0 && error == 0) {
        error = errno;
    }
    // Keeps Abandon from closing the number again, when it may already belong to another file.
    descriptor_ = -1;
    const std::wstring original = Widen(path_);
    // A copy, not a rename, so the original path exists throughout; FALSE lets it overwrite an
    // earlier backup.
    if (error == 0 && !backupSuffix.empty() &&
        !CopyFileW(original.c_str(), Widen(path_ + backupSuffix).c_str(), FALSE)) {
        error = ErrnoOf(GetLastError());
    }
    if (error == 0 && !MoveFileExW(Widen(temporary_).c_str(), original.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = ErrnoOf(GetLastError());
    }
    if (error != 0) {
        Abandon();
        return error;
    }
    // The temporary's name is gone after the move, so the handler and the destructor must have
    // nothing left to delete.
    InterlockedExchange(&temporaryPending, 0);
    SetConsoleCtrlHandler(RemoveTemporary, FALSE);
    temporary_.clear();
    return 0;
}

} // namespace cli
