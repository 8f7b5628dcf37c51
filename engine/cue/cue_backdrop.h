#pragma once

#include "cue/cue_image.h"
#include "cue/cue_scene.h"
#include "cue/cue_way.h"

namespace morvi {

// The bottom layer of a cue that filters the screen: a still picture of it, filtered, with the
// style's layers at their peak over it. Pure and thread-free: made on a worker while the cue
// fades in, the window's level then fading from the sharp screen to it.

// An opaque ARGB32 copy of `picture` (an RGB24 or ARGB32 image), filtered; the picture itself is
// left as it is, as it may be shared. Null when cairo cannot make the copy.
CueImage filter_cue_picture(cairo_surface_t* picture, const CuePictureFilter& filter);

// A copy of `filtered` with the scene's layers at their peak painted over it, at the picture's
// size and counting `scale` device pixels a screen unit (a scale below 1 or not a number counts
// as 1), as the window's surface does. Null when cairo cannot make it.
CueImage compose_cue_backdrop(cairo_surface_t* filtered, const CueScene& scene, double scale);

}  // namespace morvi
