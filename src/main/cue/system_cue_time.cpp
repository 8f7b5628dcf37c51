/*
 * Real threads that share one mutex and condition variable: a sleep waits on the condition until
 * its time passes or stopping_ is set. Threads are kept in a list, reaped when a new one starts
 * and all joined on destruction.
 */
#include "cue/system_cue_time.h"

#include <system_error>
#include <utility>

namespace morvi::cue {

SystemCueTime::~SystemCueTime() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taking the list under the lock and joining outside it lets each woken sleeper take the
        // mutex again and return.
        workers.swap(workers_);
    }
    stop_.notify_all();
    for (Worker& worker : workers) {
        worker.thread.join();
    }
}

CueTime::Instant SystemCueTime::now() {
    return std::chrono::steady_clock::now();
}

bool SystemCueTime::sleep_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // wait_for gives the predicate's value: a full sleep answers true, a stopped one false, at
    // once if stopping has already begun.
    return !stop_.wait_for(lock, duration, [this] { return stopping_; });
}

bool SystemCueTime::start_thread(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return false;
    }
    join_finished();
    // Shared with the thread, which cannot reach its Worker because the Worker is built only after
    // the thread has started.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([work = std::move(work), finished] {
            work();
            *finished = true;
        });
        workers_.push_back(Worker{std::move(thread), std::move(finished)});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Fades and timers are short-lived; their threads are reaped whenever a new one starts.
void SystemCueTime::join_finished() {
    for (auto worker = workers_.begin(); worker != workers_.end();) {
        if (*worker->finished) {
            worker->thread.join();
            worker = workers_.erase(worker);
        } else {
            ++worker;
        }
    }
}

}  // namespace morvi::cue
