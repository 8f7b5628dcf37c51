/*
 * Keeps the times of recent web-process losses and allows a reload while fewer than kLosses fall
 * within kSpan.
 */
#include "fw/page_recovery.h"

namespace morvi::fw {

bool PageRecovery::load_again_after_loss(Clock::time_point now) {
    losses_.push_back(now);
    // The time just pushed has age zero, so this loop never empties the deque.
    while (now - losses_.front() >= kSpan) {
        losses_.pop_front();
    }
    return static_cast<int>(losses_.size()) < kLosses;
}

}  // namespace morvi::fw
