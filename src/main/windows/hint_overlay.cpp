/*
 * Creates and places the hint overlay window: hint_overlay_options fixes its look, then
 * build_hint_overlay creates it and applies click-through, the monitor fit and capture exclusion.
 */
#include "windows/hint_overlay.h"

#include <optional>

#include "windows/main_window.h"

namespace morvi {

fw::WindowOptions hint_overlay_options() {
    fw::WindowOptions options;
    options.label = kHintOverlay;
    options.page = "hint-overlay.html";
    options.title = "Morvi Hinweis";
    options.transparent = true;
    options.decorations = false;
    options.always_on_top = true;
    options.resizable = false;
    options.focused = false;
    options.focusable = false;
    options.background_throttling = false;
    // Hidden at creation; nothing here shows it.
    options.visible = false;
    return options;
}

fw::Status build_hint_overlay(fw::Host& host) {
    const fw::Status built = host.create_window(hint_overlay_options());
    if (!built.ok()) {
        return built;
    }
    // These steps need the created window, since each addresses it by its label.
    fw::ignore_failure(host.set_ignore_cursor_events(kHintOverlay, true));
    fit_hint_overlay_to_main(host);
    fw::ignore_failure(host.set_capture_excluded(kHintOverlay, true));
    return fw::Status::success();
}

void fit_hint_overlay_to_main(fw::Host& host) {
    // Follows the main window's current monitor, so it can be called again after that window
    // moves.
    const std::optional<fw::Rect> monitor = host.current_monitor(kMainWindow);
    if (!monitor) {
        return;
    }
    fw::ignore_failure(host.set_position(kHintOverlay, {monitor->x, monitor->y}));
    fw::ignore_failure(host.set_size(kHintOverlay, {monitor->width, monitor->height}));
}

}  // namespace morvi
