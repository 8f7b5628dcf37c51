#include "scheduling/queue_core.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <utility>

#include "files/log.h"

namespace morvi {

struct QueueCore::Timer {
    Work tick;  // empty while a firing runs it, and once cancelled
    double origin = 0;
    double interval = 0;  // 0 for a one-shot timer
    double due_at = 0;    // when the current firing was found due
    bool cancelled = false;
    std::optional<Schedule::iterator> slot;
};

namespace {

class TimerHandle final : public QueueTimer {
  public:
    TimerHandle(std::weak_ptr<QueueCore> core, std::shared_ptr<QueueCore::Timer> timer)
        : core_(std::move(core)), timer_(std::move(timer)) {}
    ~TimerHandle() override { cancel(); }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    void cancel() override {
        if (auto core = core_.lock())
            core->cancel(*timer_);
    }

  private:
    std::weak_ptr<QueueCore> core_;
    std::shared_ptr<QueueCore::Timer> timer_;
};

// Shorter intervals would fire back to back, and below the clock's resolution the deadline grid
// stops advancing.
constexpr double kShortestInterval = 1e-6;

// The first deadline on the grid origin + k * interval that lies after `now`, so a timer held
// up past several deadlines fires once and keeps its phase.
double next_on_grid(double origin, double interval, double now) {
    const double k = std::floor((now - origin) / interval) + 1;
    double deadline = origin + k * interval;
    // Rounding can put the product on or just before `now`; one more step clears it.
    if (deadline <= now)
        deadline = origin + (k + 1) * interval;
    return deadline > now ? deadline : now + interval;
}

}  // namespace

void QueueCore::push(Work work, bool waited) {
    pending_.push_back(Item{std::move(work), nullptr, waited});
}

void QueueCore::pushAndWait(const Work& work, const std::function<void()>& wake) {
    std::mutex done_mutex;
    std::condition_variable done_signal;
    bool done = false;
    {
        std::lock_guard lock(mutex);
        push(
            [&] {
                work();
                // Signalled under the lock: once `done` is seen, this frame may be gone.
                std::lock_guard done_lock(done_mutex);
                done = true;
                done_signal.notify_one();
            },
            true);
    }
    wake();
    std::unique_lock done_lock(done_mutex);
    done_signal.wait(done_lock, [&] { return done; });
}

std::optional<QueueCore::Item> QueueCore::pop() {
    if (pending_.empty())
        return std::nullopt;
    Item item = std::move(pending_.front());
    pending_.pop_front();
    return item;
}

std::optional<QueueCore::Item> QueueCore::popWaited() {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [](const Item& item) { return item.waited; });
    if (it == pending_.end())
        return std::nullopt;
    Item item = std::move(*it);
    pending_.erase(it);
    return item;
}

void QueueCore::run(Item item, std::unique_lock<std::mutex>& lock) {
    // Closures are destroyed outside the lock: their captures may call back into the queue.
    if (!item.timer) {
        lock.unlock();
        item.work();
        item.work = nullptr;
        lock.lock();
        return;
    }
    Timer& timer = *item.timer;
    if (timer.cancelled)
        return;
    Work tick = std::move(timer.tick);
    lock.unlock();
    tick();
    lock.lock();
    if (!timer.cancelled && timer.interval > 0) {
        timer.tick = std::move(tick);
        arm(item.timer, next_on_grid(timer.origin, timer.interval, timer.due_at));
        return;
    }
    timer.cancelled = true;
    lock.unlock();
    tick = nullptr;
    lock.lock();
}

std::unique_ptr<QueueTimer> QueueCore::addRepeating(double now, double interval, Work tick) {
    if (!(interval > 0)) {
        log_warning("a repeating timer needs a positive interval; this one never fires");
        return add(now, INFINITY, 0, std::move(tick));
    }
    interval = std::max(interval, kShortestInterval);
    return add(now, now + interval, interval, std::move(tick));
}

std::unique_ptr<QueueTimer> QueueCore::addOnce(double now, double delay, Work work) {
    if (std::isnan(delay)) {
        log_warning("a timer delay is not a number; the timer never fires");
        return add(now, INFINITY, 0, std::move(work));
    }
    return add(now, now + std::max(delay, 0.0), 0, std::move(work));
}

std::unique_ptr<QueueTimer> QueueCore::add(double origin, double first_deadline, double interval,
                                           Work tick) {
    auto timer = std::make_shared<Timer>();
    timer->tick = std::move(tick);
    timer->origin = origin;
    timer->interval = interval;
    // An infinite deadline never comes; keeping it out of the schedule spares needless wake-ups.
    if (std::isfinite(first_deadline))
        arm(timer, first_deadline);
    return std::make_unique<TimerHandle>(weak_from_this(), std::move(timer));
}

void QueueCore::arm(const std::shared_ptr<Timer>& timer, double deadline) {
    timer->slot = schedule_.emplace(deadline, timer);
}

void QueueCore::enqueueDue(double now) {
    while (!schedule_.empty() && schedule_.begin()->first <= now) {
        std::shared_ptr<Timer> timer = std::move(schedule_.begin()->second);
        schedule_.erase(schedule_.begin());
        timer->slot.reset();
        timer->due_at = now;
        pending_.push_back(Item{nullptr, std::move(timer), false});
    }
}

std::optional<double> QueueCore::nextDeadline() const {
    if (schedule_.empty())
        return std::nullopt;
    return schedule_.begin()->first;
}

void QueueCore::cancel(Timer& timer) {
    Work doomed;
    {
        std::lock_guard lock(mutex);
        timer.cancelled = true;
        if (timer.slot) {
            schedule_.erase(*timer.slot);
            timer.slot.reset();
        }
        doomed = std::move(timer.tick);
    }
}

}  // namespace morvi
