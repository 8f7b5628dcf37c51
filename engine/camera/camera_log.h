#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/app_support.h"
#include "scheduling/clock.h"

namespace morvi {

// Lines are appended only while the file is shorter than this.
inline constexpr std::uintmax_t kCameraLogLimit = 5'000'000;

// The application's folder, or nothing while files cannot be saved there in this run.
std::optional<std::filesystem::path> writableSupportFolder();

// The engine's camera log for problem reports: one line per message, stamped in UTC, in
// "<the application's folder>/Diagnostics/morvi-native-camera-debug.txt". Written only while
// diagnostics are on; never truncated, rotated or deleted. The folders are private (0700) and
// the file is 0600; anything but a regular file at its name (a symbolic link, a FIFO, a folder)
// is left as it is and the line is not written, which is logged once. Every failure loses the
// line.
// One queue at a time (the engine's), so lines never interleave.
class CameraLog {
  public:
    // `applicationFolder` names the folder, or gives nothing when there is none.
    explicit CameraLog(const Clock& clock,
                       std::function<std::optional<std::filesystem::path>()> applicationFolder =
                           writableSupportFolder);

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Opens, appends and closes the file for each line; meant for a handful of lines per start
    // and state change, never per frame.
    void diagnostic(std::string_view message);

  private:
    const Clock& clock_;
    const std::function<std::optional<std::filesystem::path>()> applicationFolder_;
    bool enabled_ = false;
};

// "2024-03-09T07:05:03Z": the whole second the time falls in; nothing when it cannot be written.
std::string utcStamp(Clock::WallTime time);

}  // namespace morvi
