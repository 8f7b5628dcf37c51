#include "camera/camera_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/private_folder.h"

namespace morvi {

namespace {

// Private to the user whatever the umask: problem reports can name cameras and times.
constexpr mode_t kLogMode = 0600;

// Appends `line` to the log unless it is not a regular file of its own or has reached the
// limit. Never follows a symbolic link at the log's name, and never waits on a FIFO there.
void append(const std::filesystem::path& file, const std::string& line) {
    const int fd =
        open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
             kLogMode);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) < kCameraLogLimit) {
        // A log an earlier run left open to others is made private.
        if ((info.st_mode & 07777) != kLogMode && info.st_uid == geteuid())
            (void)fchmod(fd, kLogMode);
        // A short or failed write just loses (part of) the line.
        const ssize_t written = write(fd, line.data(), line.size());
        (void)written;
    }
    close(fd);
}

}  // namespace

std::optional<std::filesystem::path> writableSupportFolder() {
    if (!morvi_support_folder_writable())
        return std::nullopt;
    return morvi_support_folder();
}

CameraLog::CameraLog(const Clock& clock,
                     std::function<std::optional<std::filesystem::path>()> applicationFolder)
    : clock_{clock}, applicationFolder_{std::move(applicationFolder)} {}

void CameraLog::diagnostic(std::string_view message) {
    if (!enabled_)
        return;
    const std::optional<std::filesystem::path> morvi = applicationFolder_();
    if (!morvi || morvi->empty())
        return;
    const std::filesystem::path folder = *morvi / "Diagnostics";
    // Both are the application's own: private even when an earlier run made them otherwise.
    if (make_private_folder(*morvi) || make_private_folder(folder))
        return;
    const std::string stamp = utcStamp(clock_.wallNow());
    if (stamp.empty())
        return;
    std::string line;
    line.reserve(stamp.size() + message.size() + 2);
    line.append(stamp).append(" ").append(message).append("\n");
    append(folder / "morvi-native-camera-debug.txt", line);
}

std::string utcStamp(Clock::WallTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch();
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    if (gmtime_r(&whole, &utc) == nullptr)
        return {};
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {text, length};
}

}  // namespace morvi
