#include "cue/cue_timeline.h"

#include <algorithm>
#include <cmath>

namespace morvi {
namespace {

constexpr double kMinFade = 0.05;
constexpr double kReducedMotionFade = 0.15;
// No phase lasts longer than this: a full-screen cue must always end soon, and every figure
// derived from the phases (the total, the key times, the safety timer) stays finite.
constexpr double kLongestPhase = 60.0;

double clamp_fade(double seconds, bool reduceMotion) {
    const double fade =
        std::isfinite(seconds) ? std::clamp(seconds, kMinFade, kLongestPhase) : kMinFade;
    return reduceMotion ? std::min(fade, kReducedMotionFade) : fade;
}

double clamp_hold(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 ? std::min(seconds, kLongestPhase) : 0.0;
}

}  // namespace

CueTimeline::CueTimeline(double fadeIn, double hold, double fadeOut, bool reduceMotion)
    : fadeIn_{clamp_fade(fadeIn, reduceMotion)},
      hold_{clamp_hold(hold)},
      fadeOut_{clamp_fade(fadeOut, reduceMotion)} {}

std::array<double, 4> CueTimeline::keyTimes() const {
    const double sum = total();
    return {0.0, fadeIn_ / sum, (fadeIn_ + hold_) / sum, 1.0};
}

std::array<double, 4> CueTimeline::values(double from, double peak, double end) {
    return {from, peak, peak, end};
}

double cue_frame_level(double timeline, double shown) {
    constexpr double kLargestFall = 0.25;
    const double target = timeline > 0 ? std::min(timeline, 1.0) : 0.0;
    const double before = shown > 0 ? std::min(shown, 1.0) : 0.0;
    return std::max(target, before - kLargestFall);
}

}  // namespace morvi
