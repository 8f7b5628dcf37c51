#include "cue/cue_gradients.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cue/cue_scene.h"

namespace morvi {
namespace {

struct Stop {
    double location;
    CueColor color;
    double alpha;
};

// An elliptical gradient from the centre out to radius rx horizontally and ry vertically; the
// last colour continues beyond the rim. Nothing is drawn for an ellipse without area.
void radial(cairo_t* cr, double cx, double cy, double rx, double ry,
            std::initializer_list<Stop> stops) {
    if (!(rx > 0 && ry > 0)) {
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, rx);
    for (const Stop& stop : stops) {
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green,
                                          stop.color.blue, stop.alpha);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 1.0, ry / rx);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace

void draw_vignette(cairo_t* cr, const CueRecipe& recipe, double width, double height) {
    // An ellipse through the four corners.
    radial(cr, width / 2, height / 2, width / std::sqrt(2.0), height / std::sqrt(2.0),
           {{0.0, kDarkLavender, 0.0},
            {0.48, kDarkLavender, 0.0},
            {0.61, kLightLavender, 0.025},
            {0.82, kDarkLavender, recipe.vignetteMid},
            {1.0, kDarkLavender, recipe.vignetteEdge}});
}

void draw_ambient(cairo_t* cr, const CueRecipe& recipe, double width, double height) {
    const double reach = std::sqrt(2.0);
    // Lavender on the left edge, 28 % of the height below the top.
    radial(cr, 0, 0.28 * height, reach * width, reach * 0.72 * height,
           {{0.0, kDarkLavender, recipe.ambientAlpha}, {0.45, kDarkLavender, 0.0}});
    // Petrol on the right edge, 28 % of the height above the bottom.
    radial(cr, width, 0.72 * height, reach * width, reach * 0.72 * height,
           {{0.0, kPetrol, recipe.ambientPetrolAlpha}, {0.45, kPetrol, 0.0}});
    radial(cr, width / 2, height / 2, width / reach, height / reach,
           {{0.0, kLightLavender, 0.0},
            {0.66, kLightLavender, 0.0},
            {1.0, kLightLavender, recipe.ambientEdgeAlpha}});
}

void draw_shade(cairo_t* cr, const CueRecipe& recipe, double width, double height) {
    // The shade changes slowly across the screen: drawn at up to an eighth of the size and
    // stretched, it looks the same and costs a small part of a full-size gradient.
    const double reduction = std::clamp(std::floor(std::min(width, height) / 128), 1.0, 8.0);
    const int smallWidth = std::max(1, static_cast<int>(std::ceil(width / reduction)));
    const int smallHeight = std::max(1, static_cast<int>(std::ceil(height / reduction)));
    cairo_surface_t* small =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, smallWidth, smallHeight);
    cairo_t* drawing = cairo_create(small);
    cairo_scale(drawing, smallWidth / width, smallHeight / height);
    // An ellipse through the four corners, clear over the middle half of its radius (the overlay
    // page draws the same stops). The rise starts gently and steepens toward the corners, so no
    // edge shows where the shade begins.
    const double shade = recipe.focusShade;
    radial(drawing, width / 2, height / 2, width / std::sqrt(2.0), height / std::sqrt(2.0),
           {{0.0, kShadeGrey, 0.0},
            {0.5, kShadeGrey, 0.0},
            {0.625, kShadeGrey, 0.2 * shade},
            {0.75, kShadeGrey, 0.55 * shade},
            {0.875, kShadeGrey, 0.85 * shade},
            {1.0, kShadeGrey, shade}});
    cairo_destroy(drawing);
    cairo_surface_flush(small);
    cairo_save(cr);
    cairo_scale(cr, width / smallWidth, height / smallHeight);
    cairo_set_source_surface(cr, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(small);
}

}  // namespace morvi
