/*
 * Builds a cue's backdrop with cairo in two steps. filter_cue_picture makes an ARGB32 copy of a
 * screen picture and blurs or saturates it; compose_cue_backdrop copies that result again and
 * paints the cue's layers over it, either from a ready image of the right size or by drawing them.
 * Both work only on copies, leave their inputs unchanged, and return null on any cairo failure.
 */
#include "cue/cue_backdrop.h"

#include <cmath>

#include "cue/cue_picture_filter.h"
#include "cue/mapped_pixels.h"

namespace morvi {
namespace {

// An ARGB32 image of the picture's size with the picture painted into it; null on failure.
CueImage opaque_copy(cairo_surface_t* picture) {
    if (picture == nullptr || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE) {
        return nullptr;
    }
    CueImage copy = make_mapped_image(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(picture),
                                      cairo_image_surface_get_height(picture));
    if (!copy) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy.get());
    // SOURCE replaces the new image's pixels outright, alpha included, instead of blending onto
    // them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    // The status is read before the context is destroyed, and a failed paint yields null rather
    // than a partly drawn copy.
    const bool copied = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(copy.get());
    return copied ? copy : nullptr;
}

// Whether `layers` is an image of that many screen units.
bool fits(cairo_surface_t* layers, double width, double height) {
    return layers != nullptr && cairo_surface_status(layers) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(layers) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_width(layers) == static_cast<int>(width) &&
           cairo_image_surface_get_height(layers) == static_cast<int>(height);
}

}  // namespace

CueImage filter_cue_picture(cairo_surface_t* picture, const CuePictureFilter& filter,
                            const CueParts& run) {
    CueImage filtered = opaque_copy(picture);
    if (!filtered) {
        return nullptr;
    }
    // Any kind other than blur saturates.
    if (filter.kind == CuePictureFilter::Kind::blur) {
        blur_cue_picture(filtered.get(), filter.amount, run);
    } else {
        saturate_cue_picture(filtered.get(), filter.amount);
    }
    // The filters wrote the pixels directly, so cairo is told the surface changed.
    cairo_surface_mark_dirty(filtered.get());
    return filtered;
}

CueImage compose_cue_backdrop(cairo_surface_t* filtered, const CueScene& scene, double scale,
                              cairo_surface_t* layers) {
    CueImage backdrop = opaque_copy(filtered);
    if (!backdrop) {
        return nullptr;
    }
    // A scale that is NaN, infinite or at most 1 counts as 1. For example, a 2560×1440 picture at
    // scale 2 is 1280×720 units, and a layers image is used only if it is exactly 1280×720.
    const double units = std::isfinite(scale) && scale > 1 ? scale : 1.0;
    cairo_surface_set_device_scale(backdrop.get(), units, units);
    const double width = cairo_image_surface_get_width(backdrop.get()) / units;
    const double height = cairo_image_surface_get_height(backdrop.get()) / units;
    cairo_t* cr = cairo_create(backdrop.get());
    // fits truncates fractional units, so at scale 2 a picture 2561 pixels wide accepts layers
    // 1280 wide.
    if (fits(layers, width, height)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, layers, 0, 0);
        // Scaled up on a HiDPI monitor: the edges' pixels are not blended with nothing beyond.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
    } else {
        draw_cue_layers(cr, scene, width, height);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(backdrop.get());
    return drawn ? backdrop : nullptr;
}

}  // namespace morvi
