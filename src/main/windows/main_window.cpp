/*
 * Wires up and brings forward the main window, each step skipping silently when the window is
 * absent or a host call fails.
 */
#include "windows/main_window.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace morvi {

void setup_main_window(fw::Host& host, std::atomic<bool>& has_focus,
                       std::function<fw::PageNotice()> page_lost_notice,
                       std::function<void()> background_notice) {
    if (!host.has_window(kMainWindow)) {
        return;
    }
    fw::ignore_failure(host.set_window_event_handler(
        kMainWindow,
        [&host, &has_focus, notice = std::move(background_notice)](fw::WindowEvent& event) {
            switch (event.kind) {
                case fw::WindowEvent::Kind::close_requested:
                    // prevent_close keeps the window from being destroyed; it is only hidden, and
                    // the notice runs after hiding.
                    event.prevent_close = true;
                    fw::ignore_failure(host.hide_window(kMainWindow));
                    if (notice) {
                        notice();
                    }
                    break;
                case fw::WindowEvent::Kind::focus_changed:
                    has_focus.store(event.focused);
                    break;
            }
        }));
    fw::ignore_failure(host.set_page_notice(kMainWindow, std::move(page_lost_notice)));
    fw::ignore_failure(host.set_capture_excluded(kMainWindow, true));
    fw::ignore_failure(host.focus_window(kMainWindow));
}

void show_main_window(fw::Host& host) {
    if (!host.has_window(kMainWindow)) {
        return;
    }
    fw::ignore_failure(host.show_window(kMainWindow));
    fw::ignore_failure(host.unminimize_window(kMainWindow));
    fw::ignore_failure(host.focus_window(kMainWindow));
}

void emit_control(fw::Host& host, const std::string& action, bool show_first) {
    if (show_first) {
        show_main_window(host);
    }
    // The action is JSON-encoded, so the page receives it as a quoted string.
    fw::ignore_failure(host.emit_to(kMainWindow, "morvi:control", nlohmann::json(action).dump()));
}

}  // namespace morvi
