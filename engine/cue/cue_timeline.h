#pragma once

#include <array>

namespace morvi {

// The three phases of a cue in seconds, clamped so that every cue is visible, none lasts longer
// than a minute per phase, and every figure stays finite; and the four-point keyframe curve that
// every animated property of a cue follows.
class CueTimeline {
  public:
    CueTimeline(double fadeIn, double hold, double fadeOut, bool reduceMotion);

    double fadeIn() const { return fadeIn_; }
    double hold() const { return hold_; }
    double fadeOut() const { return fadeOut_; }
    double total() const { return fadeIn_ + hold_ + fadeOut_; }

    // Fractions of `total`: start, peak reached, peak left, end.
    std::array<double, 4> keyTimes() const;
    // Rises from `from` to `peak`, holds it, and comes to rest at `end`.
    static std::array<double, 4> values(double from, double peak, double end);

  private:
    double fadeIn_;
    double hold_;
    double fadeOut_;
};

// The level a frame shows when the cue's timeline is at `timeline` and the frame before showed
// `shown` (both 0 to 1, not a number counting as 0): the timeline's, except that it falls by at
// most a quarter from one frame to the next, so that where frames come far apart (a starved UI
// thread) the end of a cue still passes through its levels instead of going in one step.
double cue_frame_level(double timeline, double shown);

}  // namespace morvi
