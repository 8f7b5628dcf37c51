#pragma once

#include <cairo.h>

#include "cue/cue_recipe.h"
#include "cue/cue_scene.h"

namespace morvi {

// Without a compositing manager no window can be translucent, so the cue becomes an opaque band
// of the style's colour along the screen's edges, leaving the middle of the screen untouched.

// The colour of a style's band: the colour its layers tint the screen with.
CueColor cue_band_color(CueRecipe::Style style);

// How many pixels wide the band is on a screen whose shorter side is `shortSide` pixels, for
// `intensity` 1 to 3 at `level` 0 to 1. The band stands in for the fades by widening and
// narrowing in a few whole steps (each step reshapes the window, which an uncomposited screen
// repaints beneath it): 0 at rest, the full width only at the peak. Out-of-range numbers are
// clamped and a level that is not a number counts as rest.
int cue_band_width(int intensity, double level, int shortSide);

// The band's area in a window of `width` × `height`: the window less the rectangle `band` pixels
// inside its edges; empty for a band of 0, the whole window for one that meets in the middle.
// The caller destroys it.
cairo_region_t* cue_band_region(int width, int height, int band);

}  // namespace morvi
