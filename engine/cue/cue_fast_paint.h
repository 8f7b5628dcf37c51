#pragma once

#include <cairo.h>

namespace morvi {

// Replaces every pixel under the current clip with `image` (painted at the user-space origin)
// scaled by `opacity`: the bytes that clearing the target and painting the image over it with
// cairo_paint_with_alpha give, in one pass that reads the image and writes the target (cairo
// would clear, then blend over the cleared pixels). Only where the target is an ARGB32 image
// surface, user space is the device space shifted by whole pixels (no scale, as on a HiDPI
// screen) and the clip is a set of rectangles; false otherwise, with the target untouched.
bool paint_scaled_image(cairo_t* cr, cairo_surface_t* image, double opacity);

}  // namespace morvi
