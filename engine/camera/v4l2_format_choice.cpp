/*
 * Chooses the capture preset, pixel format and frame interval for an open V4L2 node.
 * chooseCaptureFormat keeps the offered formats among YUYV and Motion-JPEG in that preference
 * order. It then tries each preset in turn (720p first when detail is asked, then 640 x 480). For
 * each, VIDIOC_TRY_FMT tells which formats the driver takes at exactly that size, frameIntervals
 * gathers their intervals, and pickFormat chooses among them. When no preset is taken exactly, a
 * 640 x 480 request in the first usable format is returned with no interval. Every driver call
 * goes through the given DeviceOperations on the same descriptor.
 */
#include "camera/v4l2_format_choice.h"

#include <algorithm>

namespace morvi {

namespace {

// pickFormat takes the first candidate at or above this rate; below it, the fastest candidate
// wins.
constexpr double kWantedRate = 15;
// intervalFor prefers rates up to this one, and frameIntervals adds 1/30 s when a stepwise range
// straddles it.
constexpr double kRateCeiling = 30;
// Order matters: earlier entries are tried first, both as candidates and for the fallback request.
constexpr std::uint32_t kFormatPreference[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
// A driver that never ends its list must not hold the configuration.
constexpr std::uint32_t kMaximumIntervals = 64;

struct Size {
    int width;
    int height;
};

// Every preset other than Hd1280x720 maps to 640 x 480, Medium included.
Size presetSize(CapturePreset preset) {
    return preset == CapturePreset::Hd1280x720 ? Size{1280, 720} : Size{640, 480};
}

// Used both for the VIDIOC_TRY_FMT trial and for the returned choice, asking for progressive
// frames (V4L2_FIELD_NONE).
v4l2_format formatRequest(std::uint32_t fourcc, Size size) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.width = static_cast<__u32>(size.width);
    format.fmt.pix.height = static_cast<__u32>(size.height);
    format.fmt.pix.field = V4L2_FIELD_NONE;
    return format;
}

// 0 when the list is empty or every interval is degenerate.
double fastestRate(const FormatAtSize& format) {
    double fastest = 0;
    for (const v4l2_fract interval : format.intervals)
        fastest = std::max(fastest, framesPerSecond(interval));
    return fastest;
}

// An empty list counts as reaching the rate, so a format whose driver names no intervals is taken
// as soon as its turn comes.
bool reachesWantedRate(const FormatAtSize& format) {
    return format.intervals.empty() || fastestRate(format) >= kWantedRate;
}

// Example: 60, 30 and 15 fps in that order: 60 becomes best, 30 fits the ceiling while 60 does not
// and replaces it, 15 fits but is slower and stays out, giving 30. With only 60 and 50, neither
// fits and the slower one, 50, wins. None when every interval is degenerate.
std::optional<v4l2_fract> intervalFor(const FormatAtSize& format) {
    std::optional<v4l2_fract> best;
    for (const v4l2_fract interval : format.intervals) {
        const double rate = framesPerSecond(interval);
        if (rate <= 0)
            continue;
        if (!best) {
            best = interval;
            continue;
        }
        const double bestRate = framesPerSecond(*best);
        const bool fits = rate <= kRateCeiling;
        const bool bestFits = bestRate <= kRateCeiling;
        if ((fits && (!bestFits || rate > bestRate)) || (!fits && !bestFits && rate < bestRate))
            best = interval;
    }
    return best;
}

// The driver may adjust a trial request; only an unchanged format, width and height count as
// taken.
bool takesExactly(DeviceOperations& device, int fd, std::uint32_t fourcc, Size size) {
    v4l2_format trial = formatRequest(fourcc, size);
    return device.ioctl(fd, VIDIOC_TRY_FMT, &trial) == 0 && trial.fmt.pix.pixelformat == fourcc &&
           trial.fmt.pix.width == static_cast<__u32>(size.width) &&
           trial.fmt.pix.height == static_cast<__u32>(size.height);
}

}  // namespace

// Example: 1/30 gives 30.0 and 2/25 gives 12.5; a zero in either part gives 0 instead of dividing
// by zero.
double framesPerSecond(v4l2_fract interval) {
    if (interval.numerator == 0 || interval.denominator == 0)
        return 0;
    return static_cast<double>(interval.denominator) / interval.numerator;
}

// Example: YUYV with intervals topping out at 10 fps, then Motion-JPEG at 30: YUYV misses 15 and
// is kept as the fastest so far, then Motion-JPEG reaches it and ends the loop. When all miss,
// strict comparison keeps the earlier of equally fast candidates.
std::optional<FormatPick> pickFormat(const std::vector<FormatAtSize>& candidates) {
    const FormatAtSize* chosen = nullptr;
    for (const FormatAtSize& candidate : candidates) {
        if (reachesWantedRate(candidate)) {
            chosen = &candidate;
            break;
        }
        if (!chosen || fastestRate(candidate) > fastestRate(*chosen))
            chosen = &candidate;
    }
    // Only an empty candidate list leaves nothing chosen.
    if (!chosen)
        return std::nullopt;
    return FormatPick{chosen->fourcc, intervalFor(*chosen)};
}

// Discrete entries are collected in index order; the first stepwise or continuous entry ends the
// enumeration.
std::vector<v4l2_fract> frameIntervals(DeviceOperations& device, int fd, std::uint32_t fourcc,
                                       int width, int height) {
    std::vector<v4l2_fract> intervals;
    v4l2_frmivalenum entry{};
    entry.pixel_format = fourcc;
    entry.width = static_cast<__u32>(width);
    entry.height = static_cast<__u32>(height);
    // Ends at the cap or at the first failing ioctl, which is also how the driver ends its list.
    while (entry.index < kMaximumIntervals &&
           device.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &entry) == 0) {
        if (entry.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            intervals.push_back(entry.discrete);
            ++entry.index;
            continue;
        }
        // A range: its ends, and 1/30 s when it lies inside.
        const v4l2_fract fastest = entry.stepwise.min;
        const v4l2_fract slowest = entry.stepwise.max;
        intervals.push_back(fastest);
        intervals.push_back(slowest);
        // Example: a range from 1/60 to 1/5 s: 60 lies above 30 and 5 below it, so 1/30 is added,
        // and intervalFor later picks 30 fps.
        const v4l2_fract ceiling{1, static_cast<__u32>(kRateCeiling)};
        if (framesPerSecond(fastest) > kRateCeiling && framesPerSecond(slowest) < kRateCeiling)
            intervals.push_back(ceiling);
        // The range's step size is not used.
        break;
    }
    return intervals;
}

std::optional<CaptureFormatChoice> chooseCaptureFormat(DeviceOperations& device, int fd,
                                                       const std::vector<std::uint32_t>& offered,
                                                       bool detail) {
    // Keeps the preference order, not the order the driver listed.
    std::vector<std::uint32_t> usable;
    for (const std::uint32_t fourcc : kFormatPreference) {
        if (std::find(offered.begin(), offered.end(), fourcc) != offered.end())
            usable.push_back(fourcc);
    }
    if (usable.empty())
        return std::nullopt;
    // Tried in this order; the first preset with a pick wins.
    std::vector<CapturePreset> presets;
    if (detail)
        presets.push_back(CapturePreset::Hd1280x720);
    presets.push_back(CapturePreset::Vga640x480);
    for (const CapturePreset preset : presets) {
        const Size size = presetSize(preset);
        std::vector<FormatAtSize> candidates;
        for (const std::uint32_t fourcc : usable) {
            if (takesExactly(device, fd, fourcc, size))
                candidates.push_back(
                    {fourcc, frameIntervals(device, fd, fourcc, size.width, size.height)});
        }
        // pickFormat fails only on an empty list, so a preset is skipped exactly when no usable
        // format takes its size.
        if (const auto pick = pickFormat(candidates))
            return CaptureFormatChoice{preset, formatRequest(pick->fourcc, size), pick->interval};
    }
    // Reached only when no preset is taken at its exact size; the request asks 640 x 480 in the
    // most preferred usable format, with no interval.
    return CaptureFormatChoice{CapturePreset::Medium, formatRequest(usable.front(), {640, 480}),
                               std::nullopt};
}

}  // namespace morvi
