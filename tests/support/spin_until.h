#pragma once

#include <glib.h>

#include <functional>

namespace morvi::test {

// Runs the default main loop until `done` holds; false if it still does not after `seconds`, a
// generous wait that only a fault reaches.
inline bool spin_until(const std::function<bool()>& done, double seconds = 20) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
    while (!done()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
    return true;
}

}  // namespace morvi::test
