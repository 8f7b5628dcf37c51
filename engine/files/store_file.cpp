#include "files/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <glib.h>

#include "files/file_descriptor.h"

namespace morvi {

namespace {

StoreFileContents refused(std::string problem) {
    return {StoreFileContents::Outcome::Refused, {}, std::move(problem)};
}

// The random part GLib gives its temporary files.
bool is_temporary_suffix(const std::string& suffix) {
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

WriteProblem failed(const std::filesystem::path& file, const char* step, int failure) {
    return failed_write(file, std::string(step) + ": " + std::strerror(failure));
}

// So that the rename outlasts a crash of the whole system; a folder that cannot be synced
// still holds the new file.
void sync_folder(const std::filesystem::path& folder) {
    const FileDescriptor fd{
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (fd.get() >= 0)
        (void)fsync(fd.get());
}

// What stands at the store's name, for the log when a rename takes its place or it is removed;
// nothing for a regular file.
std::optional<std::string> what_stands(const std::filesystem::path& file, mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISLNK(mode)) {
        std::error_code unreadable;
        return "the symbolic link to " + std::filesystem::read_symlink(file, unreadable).string();
    }
    if (S_ISFIFO(mode))
        return "the FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "the device node";
    return "the socket";
}

bool folder_reachable(const std::filesystem::path& folder) {
    struct stat info {};
    return stat(folder.empty() ? "." : folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

StoreFileContents read_store_file(const std::filesystem::path& file, std::uintmax_t limit) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const FileDescriptor fd{open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (fd.get() < 0) {
        const int failure = errno;
        // Nothing can lie at a name whose folder cannot be reached (a file or a loop of links in
        // the way); that is the folder's trouble, not the store's.
        if (failure == ENOENT || !folder_reachable(file.parent_path()))
            return {StoreFileContents::Outcome::Missing, {}, {}};
        return refused(std::string("cannot be read: ") + std::strerror(failure));
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0)
        return refused(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return refused("is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return refused("is larger than " + std::to_string(limit) + " bytes");

    // Read to the end, but never beyond the limit, even when the file grows meanwhile.
    StoreFileContents contents{StoreFileContents::Outcome::Read, {}, {}};
    contents.bytes.resize(static_cast<std::size_t>(limit) + 1);
    std::size_t length = 0;
    while (length < contents.bytes.size()) {
        const ssize_t got =
            read(fd.get(), contents.bytes.data() + length, contents.bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused(std::string("cannot be read: ") + std::strerror(errno));
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    if (length > limit)
        return refused("is larger than " + std::to_string(limit) + " bytes");
    contents.bytes.resize(length);
    return contents;
}

StoreWrite write_store_file(const std::filesystem::path& file, std::string_view bytes) {
    // Only a folder keeps the name: the rename below would fail on it anyway, and no temporary
    // file is left for nothing. Whatever else stands there is judged by the name alone.
    struct stat before {};
    const bool occupied = lstat(file.c_str(), &before) == 0;
    if (occupied && S_ISDIR(before.st_mode))
        return {refused_write(file, *refusal_for_type(before.st_mode)), std::nullopt};
    const std::optional<std::string> replaced =
        occupied ? what_stands(file, before.st_mode) : std::nullopt;

    // New, never an existing file or a link planted at the temporary name.
    std::string temporary = file.string() + ".XXXXXX";
    const FileDescriptor fd{
        g_mkstemp_full(temporary.data(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (fd.get() < 0)
        return {failed(file, "cannot make a temporary file", errno), std::nullopt};
    const auto give_up = [&](const char* step, int failure) {
        (void)unlink(temporary.c_str());
        return StoreWrite{failed(file, step, failure), std::nullopt};
    };
    // The mode given at creation is narrowed by the umask.
    if (fchmod(fd.get(), 0600) != 0)
        return give_up("cannot make it private", errno);
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t step = write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return give_up("cannot be written", step < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(step);
    }
    if (fsync(fd.get()) != 0)
        return give_up("cannot be written", errno);
    // Replaces the name itself: a link there is not followed, a FIFO or a device not opened.
    if (rename(temporary.c_str(), file.c_str()) != 0)
        return give_up("cannot replace the file", errno);
    sync_folder(file.parent_path());
    if (replaced && first_told(file, "replaced"))
        return {std::nullopt, replaced};
    return {};
}

std::string replaced_note(const std::string& replaced) {
    return "written in place of " + replaced +
           " that stood at its name, which was neither followed nor opened";
}

std::optional<std::string> remove_store_file(const std::filesystem::path& file) {
    struct stat before {};
    if (lstat(file.c_str(), &before) != 0 || S_ISDIR(before.st_mode))
        return std::nullopt;
    std::optional<std::string> removed = what_stands(file, before.st_mode);
    // The name alone: a link is not followed, a FIFO or a device not opened.
    if (unlink(file.c_str()) != 0 || !removed || !first_told(file, "removed"))
        return std::nullopt;
    return removed;
}

std::string removed_note(const std::string& removed) {
    return "removed " + removed + " that stood at its name, which was neither followed nor opened";
}

int remove_stale_temporaries(const std::filesystem::path& file, std::filesystem::file_time_type now,
                             std::chrono::seconds age) {
    const std::string prefix = file.filename().string() + ".";
    std::error_code error;
    std::filesystem::directory_iterator entries{file.parent_path(), error};
    if (error)
        return 0;
    int removed = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !is_temporary_suffix(name.substr(prefix.size())))
            continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError))
            continue;
        const auto changed = entry.last_write_time(entryError);
        if (entryError || now - changed <= age)
            continue;
        if (std::filesystem::remove(entry.path(), entryError))
            ++removed;
    }
    return removed;
}

}  // namespace morvi
