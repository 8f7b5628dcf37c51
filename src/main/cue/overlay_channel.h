#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "cue/owned_posts.h"
#include "fw/host.h"
#include "fw/status.h"

namespace morvi::cue {

// Everything the cue controller does to the window "hint-overlay", in one ordered queue that
// only the UI thread works off: events and alpha changes from fade and timer threads are queued,
// and an operation made on the UI thread first carries out whatever is queued before it. So a
// reset sent from the UI thread never overtakes level events still on their way, and no other
// thread ever waits for the UI thread.
class OverlayChannel {
  public:
    explicit OverlayChannel(fw::Host& host);

    // Any thread: the event joins the queue; a failure to send is ignored.
    void post_event(std::string event, std::string payload_json);
    // Any thread, always queued, also on the UI thread; a failure is ignored.
    void post_alpha(double alpha);

    // UI thread: after what is queued, now.
    fw::Status send_event(const std::string& event, const std::string& payload_json);
    fw::Status show();
    fw::Status hide();
    bool exists();
    // A failure to read counts as not visible.
    bool visible();
    // Gives the overlay the position and size of the main window's monitor.
    void fit_to_main();

  private:
    void enqueue(std::function<void()> operation);
    void flush();

    fw::Host& host_;
    OwnedPosts posts_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
};

}  // namespace morvi::cue
