#pragma once

#include <cairo.h>

namespace morvi {

// Filters for a still picture of the screen (a CAIRO_FORMAT_RGB24 or ARGB32 image surface),
// done in place. Pure and thread-free: they run on a worker while the cue fades in.

// A Gaussian blur of standard deviation `radius` device pixels. A radius below 0.5 or not a
// number leaves the picture as it is; one above 64 counts as 64.
void blur_cue_picture(cairo_surface_t* picture, double radius);

// Scales each pixel's saturation by `amount`: 1 leaves the picture as it is, 0 makes it grey.
// Clamped to 0…1; not a number leaves the picture as it is.
void saturate_cue_picture(cairo_surface_t* picture, double amount);

}  // namespace morvi
