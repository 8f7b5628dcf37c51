/*
 * A test queue that runs nothing by itself: work and timer firings wait in a QueueCore until the
 * test calls runPending, advance or sync. While a pump runs, Pumping marks the calling thread as
 * the queue's own, so isCurrent holds and a nested sync runs inline. advance moves the FakeClock
 * from deadline to deadline instead of jumping to the end.
 */
#include "scheduling/pumped_queue.h"

#include <algorithm>
#include <cmath>

#include "scheduling/queue_core.h"

namespace morvi {

// Marks the calling thread as the queue's own for as long as it pumps; nests.
class PumpedQueue::Pumping {
  public:
    explicit Pumping(PumpedQueue& queue)
        : queue_(queue), previous_(queue.pumping_thread_.exchange(std::this_thread::get_id())) {}
    ~Pumping() { queue_.pumping_thread_.store(previous_); }
    Pumping(const Pumping&) = delete;
    Pumping& operator=(const Pumping&) = delete;

  private:
    PumpedQueue& queue_;
    std::thread::id previous_;
};

PumpedQueue::PumpedQueue(FakeClock& clock) : clock_(clock), core_(std::make_shared<QueueCore>()) {}

void PumpedQueue::async(Work work) {
    std::lock_guard lock(core_->mutex);
    core_->push(std::move(work), false);
}

void PumpedQueue::sync(const Work& work) {
    if (isCurrent()) {
        work();
        return;
    }
    // Earlier async work runs first, keeping FIFO order ahead of this work.
    runPending();
    Pumping pumping(*this);
    work();
}

bool PumpedQueue::isCurrent() const {
    return pumping_thread_.load() == std::this_thread::get_id();
}

std::unique_ptr<QueueTimer> PumpedQueue::repeating(double interval_seconds, Work tick) {
    std::lock_guard lock(core_->mutex);
    return core_->addRepeating(clock_.monotonicSeconds(), interval_seconds, std::move(tick));
}

std::unique_ptr<QueueTimer> PumpedQueue::after(double delay_seconds, Work work) {
    std::lock_guard lock(core_->mutex);
    return core_->addOnce(clock_.monotonicSeconds(), delay_seconds, std::move(work));
}

void PumpedQueue::runPending() {
    Pumping pumping(*this);
    std::unique_lock lock(core_->mutex);
    while (auto item = core_->pop())
        core_->run(std::move(*item), lock);
}

void PumpedQueue::advance(double seconds) {
    const double step = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    const double target = clock_.monotonicSeconds() + step;
    for (;;) {
        runPending();
        std::optional<double> deadline;
        {
            std::lock_guard lock(core_->mutex);
            deadline = core_->nextDeadline();
        }
        if (!deadline || *deadline > target)
            break;
        // A tick may have moved the clock past the deadline itself; time never runs back.
        const double now = clock_.monotonicSeconds();
        if (*deadline > now)
            clock_.advance(*deadline - now);
        std::lock_guard lock(core_->mutex);
        // Enqueueing at the later of deadline and clock time queues every timer due by then, and a
        // repeating timer rearms on its grid past that time.
        core_->enqueueDue(std::max(*deadline, now));
    }
    const double now = clock_.monotonicSeconds();
    if (target > now)
        clock_.advance(target - now);
}

}  // namespace morvi
