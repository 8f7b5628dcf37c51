#pragma once

#include "fw/host.h"
#include "fw/window_options.h"

namespace morvi {

inline constexpr char kHintOverlay[] = "hint-overlay";

// The transparent, click-through window over a whole monitor in which the overlay page draws
// cues: undecorated, kept above, never focused, created hidden.
fw::WindowOptions hint_overlay_options();

// Builds the overlay window, makes it click-through, fits it to the main window's monitor and
// keeps it out of captures. Only a failure to build the window is returned; the rest is applied
// as far as it goes.
fw::Status build_hint_overlay(fw::Host& host);

// Gives the overlay the position and size of the monitor the main window is on, in physical
// pixels; leaves it alone when there is no main window or no monitor.
void fit_hint_overlay_to_main(fw::Host& host);

}  // namespace morvi
