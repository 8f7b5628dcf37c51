#pragma once

#include <chrono>
#include <deque>

namespace morvi::fw {

// Whether a window's page whose web process has ended is loaded again: it is, unless its process
// has now ended the third time within a minute. A page that takes its process down again and
// again (one that runs out of memory, a web engine that crashes on it) would otherwise be loaded
// in a loop, taking a core and flashing the window.
class PageRecovery {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kLosses = 3;
    static constexpr std::chrono::minutes kSpan{1};

    // The page's web process ended at `now`: true when the page is to be loaded again.
    bool load_again_after_loss(Clock::time_point now);

  private:
    std::deque<Clock::time_point> losses_;  // within kSpan of the last one
};

}  // namespace morvi::fw
