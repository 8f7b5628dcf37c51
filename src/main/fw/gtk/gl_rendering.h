#pragma once

#include <gdk/gdk.h>

namespace morvi::fw {

// Whether the GL that the web views would composite with draws in software on this display (Mesa's
// llvmpipe or softpipe: a virtual machine, a desktop without a GPU driver): the EGL device behind
// the display says so of itself. False when the display is not an X display or EGL cannot tell.
bool gl_draws_in_software(GdkDisplay* display);

}  // namespace morvi::fw
