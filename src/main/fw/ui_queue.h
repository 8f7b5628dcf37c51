#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace morvi::fw {

// The tasks waiting for the UI thread, in the order they were posted. The owner drains it on the
// UI thread; push tells it when a drain has to be scheduled.
class UiQueue {
  public:
    using Task = std::function<void()>;

    // Returns true when no drain is pending yet, so the caller must schedule one. A closed queue
    // drops the task and returns false.
    bool push(Task task);
    // Runs the tasks queued before the call; tasks they post wait for the next drain. Returns how
    // many ran.
    std::size_t drain();
    // Drops every queued task and refuses new ones. Dropped tasks are destroyed, which releases
    // whoever waits for them.
    void close();

  private:
    std::mutex mutex_;
    std::deque<Task> tasks_;
    bool drain_pending_ = false;
    bool closed_ = false;
};

}  // namespace morvi::fw
