#include "files/log_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "files/file_descriptor.h"

namespace morvi {

namespace {

// Private to the user whatever the umask: the logs tell when the user's hand was at the mouth.
constexpr mode_t kLogMode = 0600;

WriteProblem failed(const std::filesystem::path& file, int failure) {
    return failed_write(file, std::strerror(failure));
}

// Why opening the name failed: what stands there when the rule refuses it, else the system's word.
WriteProblem open_failed(const std::filesystem::path& file, int failure) {
    if (auto refusal = refusal_at(file))
        return refused_write(file, std::move(*refusal));
    return failed(file, failure);
}

}  // namespace

std::optional<WriteProblem> append_to_log(const std::filesystem::path& file, std::string_view text,
                                          std::uintmax_t limit) {
    const FileDescriptor fd{
        open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
             kLogMode)};
    if (fd.get() < 0)
        return open_failed(file, errno);
    struct stat info {};
    if (fstat(fd.get(), &info) != 0)
        return failed(file, errno);
    // A FIFO with a reader, or a device, opens without waiting; neither is written.
    if (auto refusal = refusal_for_type(info.st_mode))
        return refused_write(file, std::move(*refusal));
    if (static_cast<std::uintmax_t>(info.st_size) >= limit)
        return std::nullopt;
    // A log an earlier run left open to others is made private.
    if ((info.st_mode & 07777) != kLogMode && info.st_uid == geteuid())
        (void)fchmod(fd.get(), kLogMode);

    ssize_t written = 0;
    do {
        written = write(fd.get(), text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return failed(file, errno);
    if (static_cast<std::size_t>(written) < text.size()) {
        // Appending left the offset at the end of what this write put there.
        const off_t end = lseek(fd.get(), 0, SEEK_CUR);
        if (end < written || ftruncate(fd.get(), end - written) != 0)
            return failed_write(file, "written in part, and the part could not be taken back");
        return failed(file, ENOSPC);
    }
    return std::nullopt;
}

}  // namespace morvi
