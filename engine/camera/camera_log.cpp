#include "camera/camera_log.h"

#include <ctime>
#include <fstream>

namespace morvi {

CameraLog::CameraLog(const Clock& clock, std::function<std::filesystem::path()> applicationSupport)
    : clock_{clock}, applicationSupport_{std::move(applicationSupport)} {}

void CameraLog::diagnostic(std::string_view message) {
    if (!enabled_)
        return;
    const std::filesystem::path support = applicationSupport_();
    if (support.empty())
        return;
    const std::filesystem::path folder = support / "Morvi" / "Diagnostics";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / "morvi-native-camera-debug.txt";
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size >= kCameraLogLimit)
        return;
    const std::string stamp = utcStamp(clock_.wallNow());
    if (stamp.empty())
        return;
    std::string line;
    line.reserve(stamp.size() + message.size() + 2);
    line.append(stamp).append(" ").append(message).append("\n");
    std::ofstream out{file, std::ios::binary | std::ios::app};
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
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
