#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "scheduling/fake_clock.h"
#include "scheduling/serial_queue.h"

namespace morvi {

class QueueCore;

// A serial queue for tests: nothing runs until the test pumps it, and its timers follow a
// FakeClock. Pump it from one thread at a time; `async` may come from any thread.
//
// `isCurrent` is true on the pumping thread while the queue runs work (inside `runPending`,
// `advance` or `sync`) and false otherwise, just as code outside a real queue's work sees it.
class PumpedQueue final : public SerialQueue {
  public:
    explicit PumpedQueue(FakeClock& clock);
    PumpedQueue(const PumpedQueue&) = delete;
    PumpedQueue& operator=(const PumpedQueue&) = delete;

    void async(Work work) override;
    // From outside the queue: runs what is pending, then the work. From the queue's own work:
    // runs the work at once.
    void sync(const Work& work) override;
    bool isCurrent() const override;
    std::unique_ptr<QueueTimer> repeating(double interval_seconds, Work tick) override;
    std::unique_ptr<QueueTimer> after(double delay_seconds, Work work) override;

    // Runs queued work, including work queued meanwhile, until none is left.
    void runPending();
    // Moves the clock forward by `seconds` (a negative or non-finite amount moves nothing),
    // stopping at each timer deadline on the way to fire it; pending work runs before the first
    // deadline, after each firing and at the end.
    void advance(double seconds);

  private:
    class Pumping;

    FakeClock& clock_;
    std::shared_ptr<QueueCore> core_;
    std::atomic<std::thread::id> pumping_thread_{};
};

}  // namespace morvi
