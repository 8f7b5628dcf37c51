/*
 * Reads, writes and tidies a store kept in one file, using POSIX calls for reading and GLib for
 * writing. read_store_file opens the name without blocking, checks the type and size of what the
 * descriptor holds, then reads at most one byte past the limit, answering Read, Missing or
 * Refused. write_store_file first resolves the chain of symbolic links with write_target, then
 * passes the bytes to GLib's consistent and durable write at the end of that chain.
 * remove_stale_temporaries matches names of the form GLib gives its temporary files and removes
 * only the old ones.
 */
#include "platform/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <glib.h>

namespace morvi {

namespace {

// Links followed before giving up, as the kernel does.
constexpr int kMostLinks = 40;

// Owns one descriptor and closes it on every return path; a failed open (-1) is never closed, and
// copying is deleted so no descriptor is closed twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_{fd} {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A refusal always carries empty bytes, so callers never see partial contents.
StoreFileContents refused(std::string problem) {
    return {StoreFileContents::Outcome::Refused, {}, std::move(problem)};
}

// The random part GLib gives its temporary files.
bool is_temporary_suffix(const std::string& suffix) {
    // For a store named "preferences.json", "preferences.json.a1B2c3" matches, while a ".corrupt-"
    // name is longer than six characters and holds a dash, so it is never taken for a temporary.
    if (suffix.size() != 6)
        return false;
    for (const char c : suffix) {
        const bool alphanumeric =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric)
            return false;
    }
    return true;
}

bool folder_reachable(const std::filesystem::path& folder) {
    struct stat info {};
    // A bare name such as "preferences.json" has an empty parent path, which stands for the
    // current folder.
    return stat(folder.empty() ? "." : folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

StoreFileContents read_store_file(const std::filesystem::path& file, std::uintmax_t limit) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const Descriptor fd{open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (fd.get() < 0) {
        // errno is saved before folder_reachable, whose stat call may overwrite it.
        const int failure = errno;
        // Nothing can lie at a name whose folder cannot be reached (a file or a loop of links in
        // the way); that is the folder's trouble, not the store's.
        if (failure == ENOENT || !folder_reachable(file.parent_path()))
            return {StoreFileContents::Outcome::Missing, {}, {}};
        return refused(std::string("cannot be read: ") + std::strerror(failure));
    }
    struct stat info {};
    // The checks run on the open descriptor, so the file that is checked is the one that is read,
    // even if the name changes meanwhile.
    if (fstat(fd.get(), &info) != 0)
        return refused(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return refused("is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return refused("is larger than " + std::to_string(limit) + " bytes");

    // Read to the end, but never beyond the limit, even when the file grows meanwhile.
    StoreFileContents contents{StoreFileContents::Outcome::Read, {}, {}};
    // One byte of room past the limit detects growth: with a limit of 100, a file that grew to 105
    // bytes fills 101 bytes, the loop stops, and the length check refuses it.
    contents.bytes.resize(static_cast<std::size_t>(limit) + 1);
    std::size_t length = 0;
    while (length < contents.bytes.size()) {
        const ssize_t got =
            read(fd.get(), contents.bytes.data() + length, contents.bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused(std::string("cannot be read: ") + std::strerror(errno));
        // A read of zero bytes is the end of the file.
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    if (length > limit)
        return refused("is larger than " + std::to_string(limit) + " bytes");
    contents.bytes.resize(length);
    return contents;
}

std::optional<std::string> write_store_file(const std::filesystem::path& file,
                                            std::string_view bytes) {
    // GLib renames its temporary over the path it is given, which would replace a link itself, so
    // it is given the end of the chain instead.
    const auto target = write_target(file);
    if (!target)
        return "its symbolic link cannot be followed";
    // Temporary file, fsync, rename over the old file, fsync of the folder.
    constexpr auto kAtomicDurable = static_cast<GFileSetContentsFlags>(
        G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    GError* raw_error = nullptr;
    const bool written =
        g_file_set_contents_full(target->c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                 kAtomicDurable, 0600, &raw_error);
    // unique_ptr never calls g_error_free on a null pointer, so a successful write frees nothing;
    // when GLib returns false it has set the error, so the message is there.
    const std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, g_error_free);
    if (!written)
        return std::string(error->message);
    return std::nullopt;
}

std::optional<std::filesystem::path> write_target(const std::filesystem::path& file) {
    std::filesystem::path current = file;
    // At most kMostLinks links are followed; a chain that is one longer yields nothing.
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(current, error);
        // A missing end of the chain is no error: the write creates the file there.
        if (error && status.type() != std::filesystem::file_type::not_found)
            return std::nullopt;
        if (status.type() != std::filesystem::file_type::symlink)
            return current;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error)
            return std::nullopt;
        // A relative link is resolved against the folder holding it, so "/a/link" pointing to
        // "b/p.json" leads to "/a/b/p.json".
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

int remove_stale_temporaries(const std::filesystem::path& file, std::filesystem::file_time_type now,
                             std::chrono::seconds age) {
    const std::string prefix = file.filename().string() + ".";
    std::error_code error;
    std::filesystem::directory_iterator entries{file.parent_path(), error};
    // An unreadable folder removes nothing and reports zero.
    if (error)
        return 0;
    int removed = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !is_temporary_suffix(name.substr(prefix.size())))
            continue;
        std::error_code entryError;
        // is_regular_file follows links, so is_symlink also excludes a link that leads to a
        // regular file.
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError))
            continue;
        const auto changed = entry.last_write_time(entryError);
        // With the default age of 60 seconds, a temporary changed 30 seconds ago is kept, since
        // another write may still own it.
        if (entryError || now - changed <= age)
            continue;
        // A failed removal is skipped silently and not counted.
        if (std::filesystem::remove(entry.path(), entryError))
            ++removed;
    }
    return removed;
}

}  // namespace morvi
