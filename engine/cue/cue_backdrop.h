#pragma once

#include "cue/cue_image.h"
#include "cue/cue_picture_filter.h"
#include "cue/cue_scene.h"
#include "cue/cue_way.h"

namespace morvi {

// The bottom layer of a cue that filters the screen: a still picture of it, filtered, with the
// style's layers at their peak over it. Pure and thread-free: made on a worker while the cue
// fades in, the window's level then fading from the sharp screen to it.

// An opaque ARGB32 copy of `picture` (an RGB24 or ARGB32 image), filtered (a blur's colours as
// parts for `run`); the picture itself is left as it is, as it may be shared. Null when cairo
// cannot make the copy.
CueImage filter_cue_picture(cairo_surface_t* picture, const CuePictureFilter& filter,
                            const CueParts& run = run_cue_parts_in_turn);

// A copy of `filtered` with the scene's layers at their peak painted over it, at the picture's
// size and counting `scale` device pixels a screen unit (a scale below 1 or not a number counts
// as 1), as the window's surface does. `layers`, where given, is the scene's image
// (render_cue_image) for the picture's size in screen units: laid over the picture instead of
// drawing the gradients again, which costs several times as much. Null when cairo cannot make it.
CueImage compose_cue_backdrop(cairo_surface_t* filtered, const CueScene& scene, double scale,
                              cairo_surface_t* layers = nullptr);

}  // namespace morvi
