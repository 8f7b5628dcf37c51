/*
 * Fills a solid RGB24 surface with the given colour, draws a cue scene's layers over it at the
 * surface's own size, and returns the surface only when cairo reported no error.
 */
#include "support/native_cue_look.h"

#include <algorithm>

namespace morvi::test {

CueImage native_cue_look(int style, int intensity, int width, int height, int red, int green,
                         int blue) {
    // Width and height below 1 become 1, so cairo never gets an empty surface.
    cairo_surface_t* raw =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    const CueImage look{raw, cairo_surface_destroy};
    cairo_t* cr = cairo_create(raw);
    cairo_set_source_rgb(cr, red / 255.0, green / 255.0, blue / 255.0);
    cairo_paint(cr);
    draw_cue_layers(cr, CueScene{CueRecipe::make(style, intensity, 2.0)},
                    cairo_image_surface_get_width(raw), cairo_image_surface_get_height(raw));
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(raw);
    // A null return lets `look` go out of scope, and its deleter destroys the surface.
    return drawn ? look : nullptr;
}

}  // namespace morvi::test
