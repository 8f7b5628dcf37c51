#pragma once

#include <array>

namespace morvi {

// A cubic Bézier easing curve from (0, 0) to (1, 1) with two control points.
struct TimingFunction {
    double x1;
    double y1;
    double x2;
    double y2;

    // Eased progress for a linear progress in 0…1.
    double apply(double progress) const;
};

inline constexpr TimingFunction kLinear{0.0, 0.0, 1.0, 1.0};
inline constexpr TimingFunction kEaseInEaseOut{0.42, 0.0, 0.58, 1.0};

// Four keyframes over one duration, each of the three segments with its own easing. After its
// end the animation holds its last value; before its start, its first.
class KeyframeAnimation {
  public:
    KeyframeAnimation(std::array<double, 4> values, std::array<double, 4> keyTimes,
                      std::array<TimingFunction, 3> timingFunctions, double beginTime,
                      double duration);

    double value(double mediaTime) const;
    double endTime() const { return beginTime_ + duration_; }

  private:
    std::array<double, 4> values_;
    std::array<double, 4> keyTimes_;
    std::array<TimingFunction, 3> timingFunctions_;
    double beginTime_;
    double duration_;
};

}  // namespace morvi
