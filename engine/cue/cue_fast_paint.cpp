/*
 * Paints an image scaled by an opacity straight into an ARGB32 target with pixman, bypassing
 * cairo's clear-then-blend path. It first checks, without writing anything, that both surfaces are
 * image surfaces with pixels, that user space is a whole-pixel shift of the target's pixels and
 * that every clip rectangle lies on whole pixels. It then wraps both surfaces as pixman images and
 * composites each clip rectangle once. Any failed check returns false before the target is flushed
 * or written.
 */
#include "cue/cue_fast_paint.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace morvi {
namespace {

// Lets every early return release the pixman images it made.
struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// Owns the copied clip list, so it is destroyed on every return, including the one after a failed
// status.
struct ClipRectangles {
    cairo_rectangle_list_t* list;
    ~ClipRectangles() { cairo_rectangle_list_destroy(list); }
};

// A pixman view over the surface's own pixels and stride, so compositing into it writes the cairo
// surface directly; the caller has already checked that the surface is ARGB32, which matches
// a8r8g8b8.
PixmanImage wrap(cairo_surface_t* surface) {
    return PixmanImage{pixman_image_create_bits(
        PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface),
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface))};
}

// Whole pixel positions small enough that the later int casts are exact: 3.0 passes, while 3.5,
// NaN and infinity fail.
bool whole(double value) {
    return std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1 << 24;
}

// Rejecting null data also rejects image surfaces whose pixels cannot be reached.
bool argb_image(cairo_surface_t* surface) {
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 &&
           cairo_image_surface_get_data(surface) != nullptr;
}

}  // namespace

bool paint_scaled_image(cairo_t* cr, cairo_surface_t* image, double opacity) {
    cairo_surface_t* target = cairo_get_target(cr);
    // A NaN opacity fails both comparisons and so falls back to cairo.
    if (!argb_image(target) || !argb_image(image) || !(opacity >= 0 && opacity <= 1)) {
        return false;
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    // Where the image's origin lands in target pixels: a device offset of 10 and a translation of
    // 5 put it at column 15.
    offsetX += matrix.x0;
    offsetY += matrix.y0;
    if (scaleX != 1 || scaleY != 1 || matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 ||
        matrix.yx != 0 || !whole(offsetX) || !whole(offsetY)) {
        return false;
    }
    const ClipRectangles clip{cairo_copy_clip_rectangle_list(cr)};
    if (clip.list->status != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    // Every rectangle is checked before any pixel is written, so a false return leaves the target
    // untouched.
    for (int i = 0; i < clip.list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip.list->rectangles[i];
        if (!whole(r.x) || !whole(r.y) || !whole(r.width) || !whole(r.height)) {
            return false;
        }
    }

    // A solid source of the level in every channel, multiplied channel by channel with the
    // image as a component-alpha mask: each byte becomes byte × level / 255, rounded as pixman
    // rounds the alpha mask of cairo_paint_with_alpha. The level is cairo's own 16-bit form of
    // the opacity.
    const auto level = static_cast<std::uint16_t>(opacity * 65535.0 + 0.5);
    const pixman_color_t color{level, level, level, level};
    const PixmanImage source{pixman_image_create_solid_fill(&color)};
    const PixmanImage mask = wrap(image);
    const PixmanImage destination = wrap(target);
    if (!source || !mask || !destination) {
        return false;
    }
    pixman_image_set_component_alpha(mask.get(), 1);

    // Flushed before pixman writes behind cairo's back, and marked dirty once done, so cairo
    // neither overwrites nor reuses stale pixels.
    cairo_surface_flush(target);
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    for (int i = 0; i < clip.list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip.list->rectangles[i];
        // In target pixels, within the target.
        const int left = std::max(0, static_cast<int>(r.x + offsetX));
        const int top = std::max(0, static_cast<int>(r.y + offsetY));
        const int right = std::min(targetWidth, static_cast<int>(r.x + r.width + offsetX));
        const int bottom = std::min(targetHeight, static_cast<int>(r.y + r.height + offsetY));
        if (left >= right || top >= bottom) {
            continue;
        }
        // Beyond the image the mask is transparent, so those pixels are cleared, as the image
        // painted over a cleared target leaves them.
        pixman_image_composite32(PIXMAN_OP_SRC, source.get(), mask.get(), destination.get(), 0, 0,
                                 left - static_cast<int>(offsetX), top - static_cast<int>(offsetY),
                                 left, top, right - left, bottom - top);
    }
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace morvi
