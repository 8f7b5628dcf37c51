#pragma once

#include <gtk/gtk.h>

namespace morvi {

// Whether GTK runs on a Wayland compositor that offers the layer-shell protocol, whose overlay
// layer lies above every window, full-screen ones too. There an X11 window of Xwayland could be
// kept above, but its empty input shape would not let clicks through to Wayland windows.
bool overlay_layer_supported();

// Lays `window`, not yet realized, on the overlay layer: covering its whole output, reserving no
// room, never taking the keyboard, and handing every click to what lies beneath, each time it is
// shown (the surface's input region is not kept from one mapping to the next). Only where
// overlay_layer_supported().
void lay_on_overlay_layer(GtkWindow* window);

// The output the window covers from its next showing on; null: the one the compositor chooses.
void cover_output(GtkWindow* window, GdkMonitor* monitor);

}  // namespace morvi
