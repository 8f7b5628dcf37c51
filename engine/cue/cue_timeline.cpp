#include "cue/cue_timeline.h"

#include <algorithm>
#include <cmath>

namespace morvi {
namespace {

constexpr double kMinFade = 0.05;
constexpr double kReducedMotionFade = 0.15;

double clamp_fade(double seconds, bool reduceMotion) {
    const double fade = std::isfinite(seconds) ? std::max(seconds, kMinFade) : kMinFade;
    return reduceMotion ? std::min(fade, kReducedMotionFade) : fade;
}

}  // namespace

CueTimeline::CueTimeline(double fadeIn, double hold, double fadeOut, bool reduceMotion)
    : fadeIn_{clamp_fade(fadeIn, reduceMotion)},
      hold_{std::isfinite(hold) && hold >= 0 ? hold : 0.0},
      fadeOut_{clamp_fade(fadeOut, reduceMotion)} {}

std::array<double, 4> CueTimeline::keyTimes() const {
    const double sum = total();
    return {0.0, fadeIn_ / sum, (fadeIn_ + hold_) / sum, 1.0};
}

std::array<double, 4> CueTimeline::values(double from, double peak, double end) {
    return {from, peak, peak, end};
}

}  // namespace morvi
