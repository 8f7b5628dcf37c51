#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "cue/cue_time.h"

namespace morvi::cue {

// The system's monotonic clock and real threads. Destruction wakes every sleeper (its sleep
// answers false) and joins every thread.
class SystemCueTime final : public CueTime {
  public:
    SystemCueTime() = default;
    ~SystemCueTime() override;
    SystemCueTime(const SystemCueTime&) = delete;
    SystemCueTime& operator=(const SystemCueTime&) = delete;

    Instant now() override;
    bool sleep_for(std::chrono::milliseconds duration) override;
    bool start_thread(std::function<void()> work) override;

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void join_finished();

    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::list<Worker> workers_;
};

}  // namespace morvi::cue
