/*
 * Measures the room a top-level window gets on screen: its monitor's work area, falling back to
 * the primary monitor, and the window manager's frame size.
 */
#include "fw/gtk/gtk_screen_room.h"

namespace morvi::fw {

Size monitor_work_area(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    GdkMonitor* monitor =
        surface != nullptr ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
    // An unrealized window has no GDK window, so the primary monitor stands in.
    if (monitor == nullptr) {
        monitor = gdk_display_get_primary_monitor(display);
    }
    if (monitor == nullptr) {
        return {};
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

Size window_frame(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr || !gdk_window_is_visible(surface)) {
        return {};
    }
    GdkRectangle outer;
    gdk_window_get_frame_extents(surface, &outer);
    // The frame is the outer extents minus the window's own size: for example, outer 820x630
    // around 800x600 gives a 20x30 frame.
    return {outer.width - gdk_window_get_width(surface),
            outer.height - gdk_window_get_height(surface)};
}

}  // namespace morvi::fw
