#include "fw/gtk/web_data_copy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/private_folder.h"

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

// WebKit keeps the pages' local storage in this folder of its data folder.
constexpr const char* kLocalStorage = "localstorage";

constexpr const char* kCopyPrefix = "morvi-web-data-";

// A few new names before giving up: another start may have taken a fresh copy for an ended one
// in the moment between its making and its locking.
constexpr int kAttempts = 3;

// The folder opened (never through a link) and locked without waiting; -1 when it cannot be
// opened or another open one holds the lock. `unlockable` tells whether locking failed for a
// reason other than that (a file system without locks).
int open_locked(const fs::path& folder, bool& unlockable) {
    unlockable = false;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        unlockable = errno != EWOULDBLOCK;
        if (!unlockable) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

bool removed(int fd) {
    struct stat info {};
    return fstat(fd, &info) != 0 || info.st_nlink == 0;
}

}  // namespace

int remove_ended_web_data_copies(const fs::path& parent) {
    std::error_code error;
    fs::directory_iterator entries{parent, error};
    if (error) {
        return 0;
    }
    int count = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kCopyPrefix)) {
            continue;
        }
        bool unlockable = false;
        const int fd = open_locked(entry.path(), unlockable);
        if (fd < 0) {
            continue;  // not a folder, or its run goes on
        }
        struct stat info {};
        // Only this user's own copies, and only where a lock tells that the run has ended.
        if (!unlockable && fstat(fd, &info) == 0 && info.st_uid == geteuid()) {
            std::error_code ignored;
            if (fs::remove_all(entry.path(), ignored) > 0 && !ignored) {
                ++count;
            }
        }
        close(fd);
    }
    return count;
}

WebDataCopy::WebDataCopy(const fs::path& stored, const fs::path& parent) {
    remove_ended_web_data_copies(parent);
    // Made again where an ending run of another session has just removed it as empty.
    (void)make_folder_path(parent);
    for (int attempt = 0; attempt < kAttempts && path_.empty(); ++attempt) {
        std::string pattern = (parent / (std::string(kCopyPrefix) + "XXXXXX")).string();
        // mkdtemp makes the folder 0700 whatever the umask.
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        bool unlockable = false;
        lock_ = open_locked(pattern, unlockable);
        // Where no lock can be had the copy is kept all the same, unguarded: no start can tell
        // that its run has ended, so none removes it.
        if (lock_ >= 0 && !removed(lock_)) {
            path_ = pattern;
        } else if (lock_ >= 0) {
            close(lock_);
            lock_ = -1;
        }
    }
    if (path_.empty()) {
        return;
    }
    std::error_code ignored;
    // Only a real folder, and links inside it copied as links: nothing outside is reached.
    if (!fs::is_directory(fs::symlink_status(stored / kLocalStorage, ignored))) {
        return;
    }
    fs::copy(stored / kLocalStorage, path_ / kLocalStorage,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
}

WebDataCopy::~WebDataCopy() {
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    if (lock_ >= 0) {
        close(lock_);
    }
}

}  // namespace morvi::fw
