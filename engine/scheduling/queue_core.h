#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "scheduling/serial_queue.h"

namespace morvi {

// The bookkeeping both serial queues share: FIFO work, and timers whose firings join that FIFO
// when they fall due. Timer handles reach it through a weak reference because a handle may
// outlive its queue. Time is monotonic seconds supplied by the queue.
//
// Members take `mutex` themselves only where they say so; everything else expects the caller
// to hold it.
class QueueCore : public std::enable_shared_from_this<QueueCore> {
  public:
    using Work = SerialQueue::Work;
    struct Timer;

    struct Item {
        Work work;
        std::shared_ptr<Timer> timer;  // set for a timer's firing instead of work
        bool waited = false;           // a sync caller is blocked until it has run
    };

    std::mutex mutex;

    void push(Work work, bool waited);
    // Takes `mutex` itself: queues `work` for a sync caller, calls `wake` so the queue notices,
    // and blocks until the work has run.
    void pushAndWait(const Work& work, const std::function<void()>& wake);
    std::optional<Item> pop();
    // The oldest item a sync caller waits for; what a stopping queue still owes.
    std::optional<Item> popWaited();
    // Runs an item with `lock` released; the lock is held again on return.
    void run(Item item, std::unique_lock<std::mutex>& lock);

    std::unique_ptr<QueueTimer> addRepeating(double now, double interval, Work tick);
    std::unique_ptr<QueueTimer> addOnce(double now, double delay, Work work);
    // Moves the firings of every timer due at `now` to the end of the FIFO, earliest first.
    void enqueueDue(double now);
    std::optional<double> nextDeadline() const;

    // Takes `mutex` itself. Later firings are dropped; one already running finishes.
    void cancel(Timer& timer);

  private:
    using Schedule = std::multimap<double, std::shared_ptr<Timer>>;

    std::unique_ptr<QueueTimer> add(double origin, double first_deadline, double interval,
                                    Work tick);
    void arm(const std::shared_ptr<Timer>& timer, double deadline);

    std::deque<Item> pending_;
    Schedule schedule_;
};

}  // namespace morvi
