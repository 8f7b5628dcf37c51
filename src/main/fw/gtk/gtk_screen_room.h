#pragma once

#include <gtk/gtk.h>

#include "fw/window_options.h"

// What the screen leaves a top-level window: the work area of its monitor (without the desktop's
// panels) and the frame a window manager draws around it, in logical pixels.
namespace morvi::fw {

// The work area of the monitor the window is on (once realized), else of the primary monitor;
// no width or height when GDK knows no monitor.
Size monitor_work_area(GtkWindow* window);

// The frame around the window's own area while it is mapped; none before, or without a window
// manager.
Size window_frame(GtkWindow* window);

}  // namespace morvi::fw
