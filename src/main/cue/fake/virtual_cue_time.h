#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "cue/cue_time.h"

namespace morvi::cue {

// Virtual time for tests. Sleeping threads wait until the test moves time on; the test wakes them
// one at a time, in the order they are due (the earlier sleeper first when two are due
// together), and each runs until it sleeps again or ends. So every run is the same run, however
// the threads are scheduled. Time starts at the clock's epoch. Only threads started here may
// sleep here.
class VirtualCueTime final : public CueTime {
  public:
    VirtualCueTime() = default;
    // Wakes every sleeper with false and joins every thread.
    ~VirtualCueTime() override;
    VirtualCueTime(const VirtualCueTime&) = delete;
    VirtualCueTime& operator=(const VirtualCueTime&) = delete;

    Instant now() override;
    bool sleep_for(std::chrono::milliseconds duration) override;
    bool start_thread(std::function<void()> work) override;

    // Test side.
    // Waits until every thread started here sleeps or has ended.
    void wait_idle();
    // Whether a thread is running (neither sleeping nor ended).
    bool busy();
    // Wakes the earliest sleeper due at or before `limit` and waits until all threads are idle
    // again; when none is due, time moves on to `limit` (never back) and the answer is false.
    bool wake_next(Instant limit);
    // Milliseconds since the epoch.
    std::chrono::milliseconds elapsed();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Instant now_{};
    int running_ = 0;
    std::uint64_t next_ticket_ = 0;
    // Due time and ticket: the ticket orders sleepers due at the same time.
    std::set<std::pair<Instant, std::uint64_t>> sleepers_;
    std::set<std::uint64_t> woken_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace morvi::cue
