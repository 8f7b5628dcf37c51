/*
 * Creates folders one path component at a time, makes the application's own folder private to this
 * user, and checks whether a folder can take new files. `make_folder_path` makes each prefix of
 * the path with `make_one`; `make_private_folder` also runs `narrow` on the final folder.
 * `folder_takes_a_file_of` runs `folder_takes_files` first. When reported free space is tight, it
 * proves there is room by writing an unnamed temporary file.
 */
#include "files/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/file_descriptor.h"

namespace morvi {

namespace {

constexpr mode_t kPrivate = 0700;

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// One folder: made 0700 when new; an existing one must be a folder (or a link to one).
std::error_code make_one(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), kPrivate) == 0) {
        // mkdir's mode is narrowed by the umask, which might even take the owner's bits.
        return chmod(folder.c_str(), kPrivate) == 0 ? std::error_code{} : last_error();
    }
    // EEXIST is the expected case for parents that already exist; any other error stops the whole
    // path.
    if (errno != EEXIST)
        return last_error();
    struct stat info {};
    // `stat` follows links, so a link to a folder passes as a folder.
    if (stat(folder.c_str(), &info) != 0)
        return last_error();
    return S_ISDIR(info.st_mode) ? std::error_code{}
                                 : std::make_error_code(std::errc::not_a_directory);
}

// Narrows the application's own folder, never a folder reached through a link.
void narrow(const std::filesystem::path& folder) {
    // O_NOFOLLOW makes `open` fail on a link, so a folder reached through one is left unchanged;
    // any failure to open is ignored.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    // Only a folder owned by this user and not already 0700 is changed, and `fchmod`'s result is
    // ignored.
    if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 07777) != kPrivate)
        (void)fchmod(fd, kPrivate);
    close(fd);
}

}  // namespace

std::error_code make_folder_path(const std::filesystem::path& folder) {
    if (folder.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    std::filesystem::path prefix;
    // Each prefix is made in turn: "/a/b" tries "/", "/a", then "/a/b". An empty part, as from a
    // trailing slash, is skipped.
    for (const auto& part : folder) {
        prefix /= part;
        if (part.empty())
            continue;
        if (const auto error = make_one(prefix))
            return error;
    }
    return {};
}

std::error_code make_private_folder(const std::filesystem::path& folder) {
    if (const auto error = make_folder_path(folder))
        return error;
    narrow(folder);
    return {};
}

std::error_code folder_takes_files(const std::filesystem::path& folder) {
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return last_error();
    struct statvfs room {};
    if (statvfs(folder.c_str(), &room) != 0)
        return last_error();
    // A file system that tells no size at all (some FUSE ones) is taken at its word when writing.
    if (room.f_blocks > 0 && room.f_bavail == 0)
        return std::make_error_code(std::errc::no_space_on_device);
    return {};
}

std::error_code folder_takes_a_file_of(const std::filesystem::path& folder, std::size_t size) {
    if (const auto refusal = folder_takes_files(folder))
        return refusal;
    struct statvfs room {};
    if (statvfs(folder.c_str(), &room) != 0)
        return last_error();
    // The room available to this user is in blocks of `f_frsize` bytes.
    const auto free_bytes = static_cast<std::uintmax_t>(room.f_bavail) * room.f_frsize;
    // Sixteen times the size in free space is enough without a test: with 1 MiB free, files of up
    // to 64 KiB pass. A file system that reports no blocks also passes.
    if (room.f_blocks == 0 || free_bytes / 16 >= size)
        return {};
    const FileDescriptor fd{open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)};
    // Where unnamed files are not supported, `open` fails with EOPNOTSUPP or EISDIR, and the
    // reported free space decides.
    if (fd.get() < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        return free_bytes >= size ? std::error_code{}
                                  : std::make_error_code(std::errc::no_space_on_device);
    if (fd.get() < 0)
        return last_error();
    const std::vector<char> zeros(size);
    // Zeros are written until `size` bytes are in; a write of zero bytes counts as no space.
    // Closing on return discards the unnamed file and frees its space.
    for (std::size_t written = 0; written < size;) {
        const ssize_t step = write(fd.get(), zeros.data() + written, size - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return step < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device);
        written += static_cast<std::size_t>(step);
    }
    return {};
}

}  // namespace morvi
