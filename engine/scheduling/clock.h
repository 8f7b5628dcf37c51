#pragma once

#include <chrono>

namespace morvi {

// Time source for everything whose behaviour depends on time. Monotonic seconds measure
// frame rates, holds and latencies; wall time stamps snooze deadlines and day keys.
class Clock {
  public:
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual double monotonicSeconds() const = 0;
    virtual WallTime wallNow() const = 0;
};

class SystemClock final : public Clock {
  public:
    double monotonicSeconds() const override;
    WallTime wallNow() const override;
};

}  // namespace morvi
