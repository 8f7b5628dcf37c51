/*
 * Feeds every overlay-window call through one mutex-guarded queue of closures. Any thread may
 * queue one, and each queueing posts a drain to the UI thread through OwnedPosts, so a drain still
 * pending after the channel is gone does nothing. UI-thread operations drain the queue themselves
 * before acting, so they always come after what was queued earlier.
 */
#include "cue/overlay_channel.h"

#include <utility>

#include "windows/hint_overlay.h"

namespace morvi::cue {

OverlayChannel::OverlayChannel(fw::Host& host) : host_(host), posts_(host) {}

void OverlayChannel::post_event(std::string event, std::string payload_json) {
    enqueue([this, event = std::move(event), payload = std::move(payload_json)] {
        fw::ignore_failure(host_.emit_to(kHintOverlay, event, payload));
    });
}

void OverlayChannel::post_alpha(double alpha) {
    enqueue([this, alpha] { fw::ignore_failure(host_.set_window_alpha(kHintOverlay, alpha)); });
}

fw::Status OverlayChannel::send_event(const std::string& event, const std::string& payload_json) {
    flush();
    return host_.emit_to(kHintOverlay, event, payload_json);
}

fw::Status OverlayChannel::show() {
    flush();
    return host_.show_window(kHintOverlay);
}

fw::Status OverlayChannel::hide() {
    flush();
    return host_.hide_window(kHintOverlay);
}

bool OverlayChannel::exists() {
    return host_.has_window(kHintOverlay);
}

bool OverlayChannel::visible() {
    return host_.window_visible(kHintOverlay).value_or(false);
}

void OverlayChannel::fit_to_main() {
    fit_hint_overlay_to_main(host_);
}

void OverlayChannel::enqueue(std::function<void()> operation) {
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(operation));
    }
    // Each operation posts its own drain, but one drain empties the whole queue, so later drains
    // often find it empty and return.
    posts_.post([this] { flush(); });
}

// Each closure is taken out under the lock and run after the lock is released. Other threads can
// queue while a host call runs, and a closure that queues more is picked up by this same loop.
void OverlayChannel::flush() {
    for (;;) {
        std::function<void()> operation;
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                return;
            }
            operation = std::move(queued_.front());
            queued_.pop_front();
        }
        operation();
    }
}

}  // namespace morvi::cue
