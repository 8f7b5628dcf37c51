#pragma once

#include <glib.h>

#include <memory>

#include "scheduling/serial_queue.h"

namespace morvi {

class QueueCore;

// The UI thread as a serial queue: work runs, in the order posted, on the thread that iterates
// a GLib main context (the application's main loop), also inside nested loops such as a modal
// dialog's. `sync` from the thread that owns the context runs inline; from any other thread it
// posts and waits, so it needs a loop that is running and not itself waiting for the caller.
// Timers follow the monotonic clock, like those of the other queues.
//
// GLib's own locks are invisible to ThreadSanitizer, so build the queue on the loop's thread or
// before that thread starts. Destroy it once no sync caller waits any more; work still queued
// is dropped.
class GlibMainQueue final : public SerialQueue {
  public:
    // Null stands for GLib's global default context.
    explicit GlibMainQueue(GMainContext* context = nullptr);
    ~GlibMainQueue() override;

    GlibMainQueue(const GlibMainQueue&) = delete;
    GlibMainQueue& operator=(const GlibMainQueue&) = delete;

    void async(Work work) override;
    void sync(const Work& work) override;
    bool isCurrent() const override;
    std::unique_ptr<QueueTimer> repeating(double interval_seconds, Work tick) override;
    std::unique_ptr<QueueTimer> after(double delay_seconds, Work work) override;

  private:
    void wake();

    GMainContext* context_;
    std::shared_ptr<QueueCore> core_;
    GSource* source_;
};

}  // namespace morvi
