#pragma once

// Xlib's own declarations, without its macros.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace morvi::test {

// The opacity a compositing manager gives the window (its _NET_WM_WINDOW_OPACITY), 0 to 1; 1
// without the property.
double window_opacity(Display* display, XID window);

}  // namespace morvi::test
