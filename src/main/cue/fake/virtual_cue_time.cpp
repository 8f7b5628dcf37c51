/*
 * Virtual clock for tests, in which a worker thread that sleeps parks until the test advances time
 * with wake_next. wake_next releases the earliest sleeper due by a limit and then waits until
 * every worker is idle again. running_ counts the workers that are not parked, and all state
 * shares one mutex and one condition variable.
 */
#include "cue/fake/virtual_cue_time.h"

namespace morvi::cue {

VirtualCueTime::~VirtualCueTime() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Threads are swapped out under the lock but joined outside it, since each finishing
        // thread locks the mutex to count itself out.
        threads.swap(threads_);
    }
    changed_.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

CueTime::Instant VirtualCueTime::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualCueTime::sleep_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        return false;
    }
    const std::uint64_t ticket = next_ticket_++;
    sleepers_.emplace(now_ + duration, ticket);
    // A parked sleeper no longer counts as running, which lets wait_idle and wake_next go on.
    --running_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || woken_.contains(ticket); });
    woken_.erase(ticket);
    return !stopping_;
}

bool VirtualCueTime::start_thread(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return false;
    }
    // Counted before the thread exists, so an idle check cannot pass before the work begins.
    ++running_;
    threads_.emplace_back([this, work = std::move(work)] {
        work();
        std::lock_guard done(mutex_);
        --running_;
        changed_.notify_all();
    });
    return true;
}

void VirtualCueTime::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_ == 0; });
}

bool VirtualCueTime::busy() {
    std::lock_guard lock(mutex_);
    return running_ > 0;
}

bool VirtualCueTime::wake_next(Instant limit) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_ == 0; });
    if (sleepers_.empty() || sleepers_.begin()->first > limit) {
        // Time moves to the limit and never backwards. Example: with now at 0 and a sleeper due at
        // 150, a limit of 100 moves now to 100 and wakes nobody; a later limit of 200 wakes it at
        // 150.
        now_ = std::max(now_, limit);
        return false;
    }
    const auto [due, ticket] = *sleepers_.begin();
    sleepers_.erase(sleepers_.begin());
    now_ = std::max(now_, due);
    woken_.insert(ticket);
    ++running_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return running_ == 0; });
    return true;
}

std::chrono::milliseconds VirtualCueTime::elapsed() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch());
}

}  // namespace morvi::cue
