/*
 * Hands tasks from any thread to the UI thread. push appends under the lock and reports when a
 * drain must be scheduled. drain swaps the whole batch out and runs it unlocked. close refuses
 * further tasks.
 */
#include "fw/ui_queue.h"

#include <utility>

namespace morvi::fw {

bool UiQueue::push(Task task) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    tasks_.push_back(std::move(task));
    // A drain already scheduled will pick this task up, so no second one is asked for.
    if (drain_pending_) {
        return false;
    }
    drain_pending_ = true;
    return true;
}

std::size_t UiQueue::drain() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        // Cleared before the tasks run, so a task that pushes gets true and schedules the next
        // drain.
        drain_pending_ = false;
    }
    // Runs outside the lock, so a task may push without deadlocking on the mutex.
    for (Task& task : batch) {
        task();
    }
    return batch.size();
}

void UiQueue::close() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // The dropped tasks are destroyed only when `dropped` leaves scope, after the lock is
        // released.
        dropped.swap(tasks_);
    }
}

}  // namespace morvi::fw
