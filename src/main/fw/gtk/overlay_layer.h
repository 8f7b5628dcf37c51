#pragma once

#include <string>

namespace morvi::fw {

// The GDK backends to allow, in order, asked before GTK starts. Where the Wayland session's
// compositor offers the layer-shell protocol, Wayland first: only there can the cue lie above
// every window and let clicks through to Wayland windows (such compositors ignore an Xwayland
// window's empty input shape), and the layer-shell library works on GDK's default display only.
// Elsewhere X11 first, also in a Wayland session through Xwayland (GNOME): override-redirect
// placement, keep-above and empty input shapes exist there.
std::string display_backends();

}  // namespace morvi::fw
