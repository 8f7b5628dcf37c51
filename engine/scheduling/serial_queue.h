#pragma once

#include <functional>
#include <memory>

namespace morvi {

// A repeating timer; it stops firing once this handle is destroyed or cancelled. Cancelling
// from inside its own callback is allowed.
class QueueTimer {
  public:
    virtual ~QueueTimer() = default;
    virtual void cancel() = 0;
};

// FIFO work on one logical thread. `sync` waits for the work to run; called from the queue's
// own thread it runs the work inline, so a nested sync can never deadlock.
class SerialQueue {
  public:
    using Work = std::function<void()>;

    virtual ~SerialQueue() = default;
    virtual void async(Work work) = 0;
    virtual void sync(const Work& work) = 0;
    virtual bool isCurrent() const = 0;
    // First fires `interval_seconds` after the call, then every interval; no leeway: a tick
    // that is late does not move the ones after it.
    virtual std::unique_ptr<QueueTimer> repeating(double interval_seconds, Work tick) = 0;
    // Runs once after a delay unless the returned handle is cancelled or destroyed first.
    virtual std::unique_ptr<QueueTimer> after(double delay_seconds, Work work) = 0;
};

}  // namespace morvi
