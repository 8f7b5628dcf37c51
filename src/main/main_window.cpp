/*
 * Wires the main window's events. A close request hides the window instead of ending it and calls
 * the optional notice, while focus changes are mirrored into has_focus. show_main_window brings
 * the window back, unminimized and focused.
 */
#include "main_window.h"

#include <utility>

namespace morvi {

void setup_main_window(fw::Host& host, std::atomic<bool>& has_focus,
                       std::function<void()> background_notice) {
    // Without a main window nothing is wired, and has_focus is never updated.
    if (!host.has_window(kMainWindow)) {
        return;
    }
    host.set_window_event_handler(
        kMainWindow,
        [&host, &has_focus, notice = std::move(background_notice)](fw::WindowEvent& event) {
            switch (event.kind) {
                case fw::WindowEvent::Kind::close_requested:
                    // Keeping the window alive lets show_main_window show it again later.
                    event.prevent_close = true;
                    host.hide_window(kMainWindow);
                    if (notice) {
                        notice();
                    }
                    break;
                case fw::WindowEvent::Kind::focus_changed:
                    has_focus.store(event.focused);
                    break;
            }
        });
    host.set_capture_excluded(kMainWindow, true);
    host.focus_window(kMainWindow);
}

void show_main_window(fw::Host& host) {
    if (!host.has_window(kMainWindow)) {
        return;
    }
    host.show_window(kMainWindow);
    // Shown first, then unminimized, then focused, so a window hidden while minimized comes back
    // usable.
    host.unminimize_window(kMainWindow);
    host.focus_window(kMainWindow);
}

}  // namespace morvi
