#include "fw/gtk/web_data_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "files/file_descriptor.h"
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

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// What stands at the pages' stored storage: "nothing", "other" (no folder of its own: a link, a
// file), or the folder with each of its entries, a regular file with its bytes. The storage is a
// flat folder of a few small database files.
std::string what_is_stored(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) {
        return "nothing";
    }
    if (!fs::is_directory(status)) {
        return "other";
    }
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string& kept = entries[entry.path().filename().string()];
        if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
            std::ifstream in(entry.path(), std::ios::binary);
            kept.assign(std::istreambuf_iterator<char>(in), {});
        } else {
            kept = "(no regular file)";
        }
    }
    std::string state = error ? "unreadable: " + error.message() : "folder";
    for (const auto& [name, bytes] : entries) {
        state.append(1, '\0').append(name).append(1, '\0').append(std::to_string(bytes.size()));
        state.append(1, '\0').append(bytes);
    }
    return state;
}

// The regular files in `from` written anew into the empty folder `to`, each synced.
std::error_code copy_synced(const fs::path& from, const fs::path& to) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(from, error)) {
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (!in.eof() && in.fail()) {
            return std::make_error_code(std::errc::io_error);
        }
        const FileDescriptor fd{open((to / entry.path().filename()).c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (fd.get() < 0) {
            return last_error();
        }
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t step = write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (step < 0 && errno == EINTR) {
                continue;
            }
            if (step <= 0) {
                return step < 0 ? last_error()
                                : std::make_error_code(std::errc::no_space_on_device);
            }
            written += static_cast<std::size_t>(step);
        }
        if (fsync(fd.get()) != 0) {
            return last_error();
        }
    }
    return error;
}

// Puts the folder `fresh` at the existing folder `target`'s name, in one step where the file
// system swaps two names at once, else in two; what stood at the name is then at `old`.
std::error_code swap_in(const fs::path& fresh, const fs::path& target, fs::path& old) {
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        old = fresh;
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return last_error();
    }
    // The old folder goes aside first (over an empty folder of a name of its own).
    std::string aside = fresh.string() + "-old-XXXXXX";
    if (mkdtemp(aside.data()) == nullptr) {
        return last_error();
    }
    if (rename(target.c_str(), aside.c_str()) != 0) {
        const std::error_code failure = last_error();
        (void)rmdir(aside.c_str());
        return failure;
    }
    if (rename(fresh.c_str(), target.c_str()) != 0) {
        const std::error_code failure = last_error();
        (void)rename(aside.c_str(), target.c_str());
        return failure;
    }
    old = aside;
    return {};
}

// So that the rename outlasts a crash of the whole system.
void sync_folder(const fs::path& folder) {
    const FileDescriptor fd{open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (fd.get() >= 0) {
        (void)fsync(fd.get());
    }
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

WebDataCopy::WebDataCopy(const fs::path& stored, const fs::path& parent)
    : stored_(stored), stored_when_copied_(what_is_stored(stored / kLocalStorage)) {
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

std::optional<std::string> WebDataCopy::put_back() const {
    std::error_code error;
    const fs::path kept = path_ / kLocalStorage;
    if (path_.empty() || !fs::is_directory(fs::symlink_status(kept, error))) {
        return std::nullopt;  // the pages kept nothing
    }
    const fs::path target = stored_ / kLocalStorage;
    const std::string what = "the pages' storage " + target.string() + ": ";
    const std::string stored_now = what_is_stored(target);
    if (stored_now != stored_when_copied_) {
        return what + "another run has changed it meanwhile; it is kept, and what the pages " +
               "set in this run is not put in its place";
    }
    if (stored_now == "other") {
        return what + "no folder of its own stands there; it is left as it is, and what the " +
               "pages set in this run is not put in its place";
    }
    std::string fresh = (stored_ / ("." + std::string(kLocalStorage) + "-XXXXXX")).string();
    if (mkdtemp(fresh.data()) == nullptr) {
        return what + "not written: " + last_error().message();
    }
    std::error_code failure = copy_synced(kept, fresh);
    fs::path old;
    if (!failure && stored_now == "nothing" && rename(fresh.c_str(), target.c_str()) != 0) {
        failure = last_error();
    } else if (!failure && stored_now != "nothing") {
        failure = swap_in(fresh, target, old);
    }
    fs::remove_all(failure ? fs::path(fresh) : old, error);
    if (failure) {
        return what + "not written: " + failure.message();
    }
    sync_folder(stored_);
    return std::nullopt;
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
