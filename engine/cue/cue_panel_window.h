#pragma once

#include <gtk/gtk.h>

#include "cue/cue_surface.h"

namespace morvi {

// Where the panel's window lies: an override-redirect window on an X server (Xwayland too), or a
// surface of the overlay layer where GTK runs on a Wayland compositor that offers layer-shell.
// There Wayland windows get the clicks that pass the panel, which such compositors would not let
// through an Xwayland window's empty input shape.

// Whether a panel can be kept above every window on `display` and let clicks through.
bool cue_panel_possible(GdkDisplay* display);

// A new, unrealized window for the panel on the default display.
GtkWidget* new_cue_panel_window();

// Lays the panel's window over `screen`, from its next showing on where the compositor places it.
void place_cue_panel(GtkWidget* window, const CueScreen& screen);

}  // namespace morvi
