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

}  // namespace morvi
