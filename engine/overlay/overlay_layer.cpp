/*
 * Puts a GTK window on the Wayland layer-shell overlay layer as a full-output, click-through
 * surface that never takes the keyboard, and chooses which monitor it covers.
 */
#include "overlay/overlay_layer.h"

#include <gtk-layer-shell.h>

#include <initializer_list>

namespace morvi {
namespace {

// An empty input region makes the surface take no pointer input, so clicks reach what lies
// beneath; the region is destroyed once applied. It also serves as the map handler, hence the
// unused pointer.
void take_no_input(GtkWidget* window, gpointer) {
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, nothing);
    cairo_region_destroy(nothing);
}

}  // namespace

bool overlay_layer_supported() {
    return gtk_layer_is_supported() != FALSE;
}

void lay_on_overlay_layer(GtkWindow* window) {
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "morvi-cue");
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
    // Anchoring all four edges stretches the surface over the whole output.
    for (const GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                         GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM}) {
        gtk_layer_set_anchor(window, edge, TRUE);
    }
    // Lies over panels too, and pushes no other surface aside.
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    take_no_input(GTK_WIDGET(window), nullptr);
    // After GTK's own handler, which gives the window a new surface.
    g_signal_connect_after(window, "map", G_CALLBACK(take_no_input), nullptr);
}

void cover_output(GtkWindow* window, GdkMonitor* monitor) {
    // Only windows initialized for the layer shell take a monitor; others are left alone.
    if (gtk_layer_is_layer_window(window)) {
        gtk_layer_set_monitor(window, monitor);
    }
}

}  // namespace morvi
