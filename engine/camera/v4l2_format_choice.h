#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "camera/camera_backend.h"
#include "camera/device_operations.h"

namespace morvi {

// One picture format a camera offers at a size, with the frame intervals it offers there
// (seconds per frame); no intervals when the driver does not say.
struct FormatAtSize {
    std::uint32_t fourcc = 0;
    std::vector<v4l2_fract> intervals;
};

struct FormatPick {
    std::uint32_t fourcc = 0;
    // The interval to ask for; none when the driver named none.
    std::optional<v4l2_fract> interval;
};

// Frames a second of an interval; 0 for an interval that is no positive fraction.
double framesPerSecond(v4l2_fract interval);

// Of formats in order of preference, the first that reaches 15 frames a second (or does not
// say how fast it is), else the fastest. Its interval is the fastest up to 30 frames a second
// (two frames per analysis leave room for late frames), else the slowest offered. None when
// there is no candidate.
std::optional<FormatPick> pickFormat(const std::vector<FormatAtSize>& candidates);

struct CaptureFormatChoice {
    CapturePreset preset = CapturePreset::Medium;
    v4l2_format format{};
    std::optional<v4l2_fract> interval;
};

// The first preset the camera takes at exactly its size in YUYV or Motion-JPEG, picking the
// format by frame rate; the medium size is what the driver makes of 640 x 480 in the first of
// them it offers. None when it offers neither format.
std::optional<CaptureFormatChoice> chooseCaptureFormat(DeviceOperations& device, int fd,
                                                       const std::vector<std::uint32_t>& offered,
                                                       bool detail);

// The frame intervals the node offers for a format at a size.
std::vector<v4l2_fract> frameIntervals(DeviceOperations& device, int fd, std::uint32_t fourcc,
                                       int width, int height);

}  // namespace morvi
