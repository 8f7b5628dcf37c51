/*
 * A test clock whose monotonic and wall readings change only through advance and setWall; each
 * reading sits in an atomic, so other threads may read it while a test moves it.
 */
#pragma once

#include <atomic>

#include "scheduling/clock.h"

namespace morvi {

// A clock that only moves when told to; both readings advance together.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(double monotonic = 1000.0,
                       WallTime wall = WallTime{std::chrono::seconds{1'700'000'000}})
        : monotonic_{monotonic}, wall_{wall.time_since_epoch().count()} {}

    double monotonicSeconds() const override { return monotonic_.load(); }
    WallTime wallNow() const override { return WallTime{WallTime::duration{wall_.load()}}; }

    void advance(double seconds);
    void setWall(WallTime wall) { wall_.store(wall.time_since_epoch().count()); }

  private:
    std::atomic<double> monotonic_;
    // Wall time is held as its raw tick count and rebuilt into a time point on each read.
    std::atomic<WallTime::rep> wall_;
};

}  // namespace morvi
