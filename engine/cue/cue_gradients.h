#pragma once

#include <cairo.h>

#include "cue/cue_recipe.h"

namespace morvi {

// Full-screen gradient images at one pixel per screen point; drawn into a transparent target
// of `width` × `height`.
void draw_vignette(cairo_t* cr, const CueRecipe& recipe, double width, double height);
void draw_ambient(cairo_t* cr, const CueRecipe& recipe, double width, double height);
void draw_shade(cairo_t* cr, const CueRecipe& recipe, double width, double height);

}  // namespace morvi
