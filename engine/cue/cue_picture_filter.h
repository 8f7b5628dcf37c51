#pragma once

#include <cairo.h>

#include <functional>
#include <vector>

namespace morvi {

// Filters for a still picture of the screen (a CAIRO_FORMAT_RGB24 or ARGB32 image surface),
// done in place. Pure and thread-free: they run on a worker while the cue fades in.

// Runs each of the parts, which touch nothing in common, and returns once all have run: one
// after the other by default, or side by side where the caller has threads for them.
using CueParts = std::function<void(const std::vector<std::function<void()>>& parts)>;
void run_cue_parts_in_turn(const std::vector<std::function<void()>>& parts);

// A Gaussian blur of standard deviation `radius` device pixels. A radius below 0.5 or not a
// number leaves the picture as it is; one above 64 counts as 64. Each colour is a part of its
// own for `run`.
void blur_cue_picture(cairo_surface_t* picture, double radius,
                      const CueParts& run = run_cue_parts_in_turn);

// Scales each pixel's saturation by `amount`: 1 leaves the picture as it is, 0 makes it grey.
// Clamped to 0…1; not a number leaves the picture as it is.
void saturate_cue_picture(cairo_surface_t* picture, double amount);

}  // namespace morvi
