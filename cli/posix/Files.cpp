#include "cli/Files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The temporary file an interrupt is to remove. A signal handler may only
// read a fixed buffer, hence no std::string here.
char pendingTemporary[4096];
volatile std::sig_atomic_t temporaryPending = 0;

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (temporaryPending) {
        unlink(pendingTemporary);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchInterrupts(const std::string& temporary) {
    if (temporary.size() >= sizeof pendingTemporary) {
        return;
    }
    std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
    temporaryPending = 1;
    for (const int signal : Interrupts) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        struct sigaction before {};
        sigaction(signal, &action, &before);
        // A signal the program was started to ignore (nohup, a background job) stays ignored.
        if (before.sa_handler == SIG_IGN) {
            sigaction(signal, &before, nullptr);
        }
    }
}

void StopWatching() {
    temporaryPending = 0;
    for (const int signal : Interrupts) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler == RemoveTemporaryAndDie) {
            std::signal(signal, SIG_DFL);
        }
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on disk once the folder that holds the names is.
void SyncFolder(const std::string& path) {
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

} // namespace

bool SameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISREG(first.st_mode) &&
           S_ISREG(second.st_mode) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

TReplacement::TReplacement(const std::string& path) : path_(path) {
    struct stat original {};
    if (stat(path.c_str(), &original) != 0) {
        error_ = errno;
        return;
    }
    if (!S_ISREG(original.st_mode)) {
        error_ = EINVAL; // a device or a pipe has no place to put a new version in
        return;
    }
    std::string name = path + ".needlevel-XXXXXX";
    descriptor_ = mkstemp(name.data());
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    temporary_ = name;
    WatchInterrupts(temporary_);
    // The owner too, where the user may give it (root editing another's table).
    if (fchown(descriptor_, original.st_uid, original.st_gid) != 0) {
        // It is not theirs to give: the new version is the user's, as an editor's would be.
    }
    if (fchmod(descriptor_, original.st_mode & 07777) != 0) {
        error_ = errno;
        Abandon();
    }
}

TReplacement::~TReplacement() {
    Abandon();
}

void TReplacement::Abandon() {
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
        StopWatching();
    }
}

int TReplacement::Commit(const std::string& backupSuffix) {
    int error = 0;
    if (fsync(descriptor_) != 0 || close(descriptor_) != 0) {
        error = errno;
    }
    descriptor_ = -1;
    if (error == 0 && !backupSuffix.empty()) {
        // The backup is the original itself, under a second name.
        const std::string backup = path_ + backupSuffix;
        if (unlink(backup.c_str()) != 0 && errno != ENOENT) {
            error = errno;
        } else if (link(path_.c_str(), backup.c_str()) != 0) {
            error = errno;
        }
    }
    if (error == 0 && rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Abandon();
        return error;
    }
    temporary_.clear();
    StopWatching();
    SyncFolder(path_);
    return 0;
}

} // namespace cli
