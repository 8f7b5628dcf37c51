#pragma once

#include <memory>
#include <thread>

#include "scheduling/serial_queue.h"

namespace morvi {

class QueueCore;

// A serial queue with a thread of its own. Timers follow the monotonic clock and fire on that
// thread, in turn with the work queued around them.
//
// Cancelling a timer from the queue's thread stops it at once. From another thread, a tick that
// is already running finishes; none starts afterwards.
//
// Destruction lets the work under way finish, then runs whatever `sync` callers are still
// waiting for (so none is left blocked) and drops the rest of the queued work and all timers.
// It must not be called from the queue's own thread.
class ThreadQueue final : public SerialQueue {
  public:
    ThreadQueue();
    ~ThreadQueue() override;
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    void async(Work work) override;
    void sync(const Work& work) override;
    bool isCurrent() const override;
    std::unique_ptr<QueueTimer> repeating(double interval_seconds, Work tick) override;
    std::unique_ptr<QueueTimer> after(double delay_seconds, Work work) override;

  private:
    struct State;
    void serve();

    std::shared_ptr<State> state_;
    std::thread thread_;
    const std::thread::id worker_;
};

}  // namespace morvi
