/*
 * Simulates an engine on one worker thread, which drains a mutex-guarded FIFO queue of closures.
 * send and the link's stop post through run, so every callback reaches the bridge on that thread
 * in submission order. settle and stop each post a closure that fulfils a promise and then block
 * on it, which makes both of them barriers for everything queued earlier. The destructor sets
 * closing_ and joins, and the loop leaves only once the queue is empty, so work queued before
 * destruction still runs.
 */
#include "fake_engine.h"

#include <future>

namespace morvi::test {

// thread_ is the last member in the class, so the mutex, condition variable and queue are already
// constructed when loop starts using them.
FakeEngine::FakeEngine() : thread_([this] { loop(); }) {}

FakeEngine::~FakeEngine() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

EngineLink FakeEngine::link() {
    EngineLink link;
    link.register_callback = [this](NativeCallback callback) { callback_ = callback; };
    link.register_cue_callback = [](NativeCallback) {};
    link.flush = [] {};
    link.background_notice = [] {};
    // stop blocks its caller until the engine thread runs the closure, so it must be called from
    // another thread; called on the engine thread itself, it would wait forever.
    link.stop = [this] {
        std::promise<void> stopped;
        run([this, &stopped] {
            // A session stop, then the stopped state.
            deliver(20, 0, 0);
            deliver(21, 0, 0);
            deliver(3, 0, 0);
            // during_stop runs after the closing events and before stops_ grows, so a test's
            // injected work lands while the stop is still in progress.
            if (during_stop) {
                during_stop();
            }
            {
                std::lock_guard lock(mutex_);
                ++stops_;
            }
            // The promise is fulfilled last, so stops() already reflects this stop when the
            // waiting caller returns.
            stopped.set_value();
        });
        stopped.get_future().wait();
    };
    return link;
}

void FakeEngine::send(std::int32_t code, double a, double b) {
    run([this, code, a, b] { deliver(code, a, b); });
}

void FakeEngine::run(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_all();
}

void FakeEngine::settle() {
    std::promise<void> done;
    run([&done] { done.set_value(); });
    done.get_future().wait();
}

int FakeEngine::stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

void FakeEngine::deliver(std::int32_t code, double a, double b) {
    // Events delivered before a callback is registered are dropped.
    if (callback_ != nullptr) {
        callback_(code, a, b);
    }
}

void FakeEngine::loop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wakeups and lost notifications.
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            // The queue can only be empty here when closing_ is set, so the thread exits only
            // after all queued work has run.
            if (queue_.empty()) {
                return;
            }
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // The work runs outside the lock, so it may call run, send or stops without deadlocking.
        work();
    }
}

}  // namespace morvi::test
