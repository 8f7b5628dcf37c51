#include "scheduling/glib_main_queue.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "scheduling/queue_core.h"

namespace morvi {

namespace {

using CoreRef = std::shared_ptr<QueueCore>;

// GLib's monotonic clock, in the seconds the queue core counts in.
double now_seconds() {
    return static_cast<double>(g_get_monotonic_time()) * 1e-6;
}

// Far deadlines are cut to this, so the conversion to microseconds stays in range; the source
// simply wakes, finds nothing due and sleeps again.
constexpr double kLongestSleep = 3600.0;

// The microsecond at which the source should next run for a timer deadline. One microsecond
// more than the rounded deadline, so the core surely finds the timer due when it wakes.
gint64 ready_time_for(double deadline) {
    const double limited = std::min(deadline, now_seconds() + kLongestSleep);
    return static_cast<gint64>(std::ceil(limited * 1e6)) + 1;
}

// Runs everything queued and every timer that is due, then sleeps until the next deadline.
gboolean dispatch(GSource* source, GSourceFunc, gpointer data) {
    QueueCore& core = **static_cast<CoreRef*>(data);
    std::unique_lock lock(core.mutex);
    for (;;) {
        core.enqueueDue(now_seconds());
        auto item = core.pop();
        if (!item)
            break;
        core.run(std::move(*item), lock);
    }
    // Decided under the lock: work posted after this point wakes the source again.
    const auto deadline = core.nextDeadline();
    g_source_set_ready_time(source, deadline ? ready_time_for(*deadline) : -1);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs source_funcs = {
    .prepare = nullptr,
    .check = nullptr,
    .dispatch = dispatch,
    .finalize = nullptr,
    .closure_callback = nullptr,
    .closure_marshal = nullptr,
};

gboolean unused_callback(gpointer) {
    return G_SOURCE_CONTINUE;
}

void release_core(gpointer data) {
    delete static_cast<CoreRef*>(data);
}

}  // namespace

GlibMainQueue::GlibMainQueue(GMainContext* context)
    : context_(context != nullptr ? context : g_main_context_default()),
      core_(std::make_shared<QueueCore>()),
      source_(g_source_new(&source_funcs, sizeof(GSource))) {
    g_main_context_ref(context_);
    // The source keeps the core alive while it dispatches, even if the queue goes away then.
    g_source_set_callback(source_, unused_callback, new CoreRef(core_), release_core);
    // Work posted to the UI thread also runs while a modal dialog spins a nested loop.
    g_source_set_can_recurse(source_, TRUE);
    g_source_set_name(source_, "morvi ui queue");
    g_source_attach(source_, context_);
}

GlibMainQueue::~GlibMainQueue() {
    g_source_destroy(source_);
    g_source_unref(source_);
    g_main_context_unref(context_);
}

void GlibMainQueue::wake() {
    g_source_set_ready_time(source_, 0);
}

void GlibMainQueue::async(Work work) {
    {
        std::lock_guard lock(core_->mutex);
        core_->push(std::move(work), false);
    }
    wake();
}

void GlibMainQueue::sync(const Work& work) {
    if (isCurrent()) {
        work();
        return;
    }
    core_->pushAndWait(work, [this] { wake(); });
}

bool GlibMainQueue::isCurrent() const {
    return g_main_context_is_owner(context_) != FALSE;
}

std::unique_ptr<QueueTimer> GlibMainQueue::repeating(double interval_seconds, Work tick) {
    std::unique_ptr<QueueTimer> timer;
    {
        std::lock_guard lock(core_->mutex);
        timer = core_->addRepeating(now_seconds(), interval_seconds, std::move(tick));
    }
    wake();
    return timer;
}

std::unique_ptr<QueueTimer> GlibMainQueue::after(double delay_seconds, Work work) {
    std::unique_ptr<QueueTimer> timer;
    {
        std::lock_guard lock(core_->mutex);
        timer = core_->addOnce(now_seconds(), delay_seconds, std::move(work));
    }
    wake();
    return timer;
}

}  // namespace morvi
