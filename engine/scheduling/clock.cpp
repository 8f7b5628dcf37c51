/*
 * Real readings for SystemClock from POSIX CLOCK_MONOTONIC and the system clock, and FakeClock's
 * step that moves both of its readings by one amount.
 */
#include <ctime>

#include "scheduling/clock.h"
#include "scheduling/fake_clock.h"

namespace morvi {

double SystemClock::monotonicSeconds() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Clock::WallTime SystemClock::wallNow() const {
    return std::chrono::system_clock::now();
}

void FakeClock::advance(double seconds) {
    monotonic_.store(monotonic_.load() + seconds);
    // duration_cast truncates the double step to the wall clock's tick, so a step shorter than one
    // tick leaves wall time unchanged.
    const auto step =
        std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
    wall_.fetch_add(step.count());
}

}  // namespace morvi
