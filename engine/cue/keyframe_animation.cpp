#include "cue/keyframe_animation.h"

#include <algorithm>
#include <cmath>

namespace morvi {
namespace {

double bezier(double p1, double p2, double s) {
    const double r = 1.0 - s;
    return 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s;
}

}  // namespace

double TimingFunction::apply(double progress) const {
    if (!(progress > 0.0)) {
        return 0.0;
    }
    if (progress >= 1.0) {
        return 1.0;
    }
    const double x = progress;
    // With both control x values in 0…1 the curve's x is monotonic in its parameter, so
    // bisection always finds the one parameter for x.
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 40; ++step) {
        const double mid = 0.5 * (low + high);
        if (bezier(x1, x2, mid) < x) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return bezier(y1, y2, 0.5 * (low + high));
}

KeyframeAnimation::KeyframeAnimation(std::array<double, 4> values, std::array<double, 4> keyTimes,
                                     std::array<TimingFunction, 3> timingFunctions,
                                     double beginTime, double duration)
    : values_{values},
      keyTimes_{keyTimes},
      timingFunctions_{timingFunctions},
      beginTime_{beginTime},
      duration_{duration} {}

double KeyframeAnimation::value(double mediaTime) const {
    const double elapsed = mediaTime - beginTime_;
    const double progress = duration_ > 0 ? std::clamp(elapsed / duration_, 0.0, 1.0) : 1.0;
    // The first segment that reaches the progress; a segment of zero length is chosen only
    // when the progress sits exactly on it, and then yields its end value.
    std::size_t i = 0;
    while (i + 1 < timingFunctions_.size() && progress > keyTimes_[i + 1]) {
        ++i;
    }
    const double span = keyTimes_[i + 1] - keyTimes_[i];
    const double local = span > 0 ? (progress - keyTimes_[i]) / span : 1.0;
    return values_[i] + (values_[i + 1] - values_[i]) * timingFunctions_[i].apply(local);
}

}  // namespace morvi
