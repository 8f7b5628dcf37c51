#pragma once

#include <chrono>

namespace morvi {

// Time source for everything whose behaviour depends on time. Monotonic seconds measure
// frame rates, holds and latencies; wall time stamps snooze deadlines and day keys.
class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual double monotonic_seconds() const = 0;
    virtual WallTime wall_now() const = 0;
};

class SystemClock final : public Clock {
public:
    double monotonic_seconds() const override;
    WallTime wall_now() const override;
};

}  // namespace morvi
