#include "cue/cue_panel_window.h"

#include "overlay/overlay_layer.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <gdk/gdkx.h>

namespace morvi {

bool cue_panel_possible(GdkDisplay* display) {
    return GDK_IS_X11_DISPLAY(display) || overlay_layer_supported();
}

GtkWidget* new_cue_panel_window() {
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default()) || !overlay_layer_supported()) {
        return gtk_window_new(GTK_WINDOW_POPUP);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    lay_on_overlay_layer(GTK_WINDOW(window));
    return window;
}

void place_cue_panel(GtkWidget* window, const CueScreen& screen) {
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) {
        gtk_window_move(GTK_WINDOW(window), screen.x, screen.y);
        gtk_window_resize(GTK_WINDOW(window), screen.width, screen.height);
        return;
    }
    // The output's own size: the layer surface covers it whole.
    cover_output(GTK_WINDOW(window),
                 gdk_display_get_monitor_at_point(gtk_widget_get_display(window),
                                                  screen.x + screen.width / 2,
                                                  screen.y + screen.height / 2));
}

}  // namespace morvi
