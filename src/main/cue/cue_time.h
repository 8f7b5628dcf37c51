#pragma once

#include <chrono>
#include <functional>

namespace morvi::cue {

// Time and short-lived threads for the cue clock: level fades and hide timers. The system's in
// the application; a virtual one in tests, whose sleeps advance virtual time.
class CueTime {
  public:
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~CueTime() = default;
    // Monotonic.
    virtual Instant now() = 0;
    // False when the cue clock is shutting down; the sleeper then stops what it was doing.
    virtual bool sleep_for(std::chrono::milliseconds duration) = 0;
    // Runs the work on a new thread; false when no thread could be started.
    virtual bool start_thread(std::function<void()> work) = 0;
};

}  // namespace morvi::cue
