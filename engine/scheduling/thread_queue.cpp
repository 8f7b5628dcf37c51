/*
 * A serial queue driven by one worker thread looping in serve. Under the core's mutex, serve
 * queues the timers that are due, runs the front item with the lock released, and otherwise sleeps
 * until the next deadline or a notify. Callers push under the same mutex, then notify.
 */
#include "scheduling/thread_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "scheduling/clock.h"
#include "scheduling/queue_core.h"

namespace morvi {

// One mutex guards the FIFO, the timers and stopping; the condition variable wakes the worker.
struct ThreadQueue::State : QueueCore {
    std::condition_variable wake;
    bool stopping = false;
    SystemClock clock;
};

namespace {

// Waits are cut into pieces of at most this long, so a far-off deadline never overflows the
// condition variable's clock arithmetic.
constexpr double kLongestWait = 3600.0;

}  // namespace

// state_ is built before thread_ starts serve, which reads it at once.
ThreadQueue::ThreadQueue()
    : state_(std::make_shared<State>()), thread_([this] { serve(); }), worker_(thread_.get_id()) {}

ThreadQueue::~ThreadQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    thread_.join();
}

void ThreadQueue::serve() {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    for (;;) {
        // Once stopping, only items a sync caller waits for still run, so no caller stays blocked;
        // everything else is dropped.
        if (state.stopping) {
            auto item = state.popWaited();
            if (!item)
                return;
            state.run(std::move(*item), lock);
            continue;
        }
        const double now = state.clock.monotonicSeconds();
        state.enqueueDue(now);
        if (auto item = state.pop()) {
            state.run(std::move(*item), lock);
        } else if (auto deadline = state.nextDeadline()) {
            // The wait may end early from a notify or spuriously; the loop then reads the clock
            // again. A deadline 7200 s away is reached in two waits of 3600 s.
            const double wait = std::min(*deadline - now, kLongestWait);
            state.wake.wait_for(lock, std::chrono::duration<double>(wait));
        } else {
            state.wake.wait(lock);
        }
    }
}

void ThreadQueue::async(Work work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->push(std::move(work), false);
    }
    state_->wake.notify_one();
}

void ThreadQueue::sync(const Work& work) {
    if (isCurrent()) {
        work();
        return;
    }
    state_->pushAndWait(work, [this] { state_->wake.notify_one(); });
}

bool ThreadQueue::isCurrent() const {
    return std::this_thread::get_id() == worker_;
}

std::unique_ptr<QueueTimer> ThreadQueue::repeating(double interval_seconds, Work tick) {
    std::unique_ptr<QueueTimer> timer;
    {
        std::lock_guard lock(state_->mutex);
        timer = state_->addRepeating(state_->clock.monotonicSeconds(), interval_seconds,
                                     std::move(tick));
    }
    state_->wake.notify_one();
    return timer;
}

std::unique_ptr<QueueTimer> ThreadQueue::after(double delay_seconds, Work work) {
    std::unique_ptr<QueueTimer> timer;
    {
        std::lock_guard lock(state_->mutex);
        timer = state_->addOnce(state_->clock.monotonicSeconds(), delay_seconds, std::move(work));
    }
    state_->wake.notify_one();
    return timer;
}

}  // namespace morvi
