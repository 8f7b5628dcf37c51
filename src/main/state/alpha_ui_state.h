#pragma once

#include <atomic>

namespace morvi {

// What the page last reported about its own detection through its status command; the tray's
// items themselves are listed once, in menus/tray_items.h.
struct AlphaUiState {
    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> interrupted{false};  // the page's heartbeat has stopped
};

}  // namespace morvi
