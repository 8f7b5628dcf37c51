#include "camera/camera_log.h"

#include <ctime>

#include "files/log.h"
#include "files/log_append.h"
#include "files/private_folder.h"

namespace morvi {

namespace {

// Appends the line unless the log has reached its limit. Anything but a regular file at the
// log's name is refused (never followed, never waited on); that or any other failure (a full
// disk) loses the line and is told once.
void append(const std::filesystem::path& file, const std::string& line) {
    if (const auto problem = append_to_log(file, line, kCameraLogLimit)) {
        if (!problem->repeated)
            log_warning("camera log " + file.string() + ": not written: " + problem->message +
                        "; diagnostics go on without it");
    }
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
