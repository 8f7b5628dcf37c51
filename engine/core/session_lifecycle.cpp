#include "core/session_lifecycle.h"

#include <chrono>
#include <cmath>

namespace morvi {

namespace {

using std::chrono::seconds;

// A usable camera without frames for this long is restarted, at most once per spacing.
constexpr seconds kStallAfter{12};
constexpr seconds kRestartSpacing{15};

// `now` plus a positive, finite number of seconds; a deadline beyond what the clock can hold
// becomes the latest time it can.
Clock::WallTime deadlineAfter(Clock::WallTime now, double length) {
    using Duration = Clock::WallTime::duration;
    const double room = std::chrono::duration<double>(Clock::WallTime::max() - now).count();
    // One second below the limit keeps the conversion clear of rounding at the edge.
    if (!(length < room - 1))
        return Clock::WallTime::max();
    return now + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(length));
}

}  // namespace

void SessionLifecycle::want() {
    wanted_ = true;
    snoozeUntil_.reset();
}

void SessionLifecycle::release() {
    wanted_ = false;
    snoozeUntil_.reset();
}

bool SessionLifecycle::snooze(Clock::WallTime now, double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return false;
    wanted_ = true;
    snoozeUntil_ = deadlineAfter(now, seconds);
    return true;
}

bool SessionLifecycle::snoozeEnded(Clock::WallTime now) {
    if (!snoozeUntil_ || now < *snoozeUntil_)
        return false;
    snoozeUntil_.reset();
    return true;
}

void SessionLifecycle::select(const CameraDevice& device) {
    dropSession();
    lastDeviceFlags_.reset();
    selectedDevice_ = device;
}

bool SessionLifecycle::deviceFlagsChanged(CameraFlags flags) {
    if (flags == lastDeviceFlags_)
        return false;
    lastDeviceFlags_ = flags;
    return true;
}

bool SessionLifecycle::restartDue(Clock::WallTime now, Clock::WallTime lastFrameAt) {
    if (now - lastFrameAt <= kStallAfter || now - lastRestart_ <= kRestartSpacing)
        return false;
    lastRestart_ = now;
    return true;
}

}  // namespace morvi
