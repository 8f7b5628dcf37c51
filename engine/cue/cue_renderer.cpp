#include "cue/cue_renderer.h"

#include <algorithm>
#include <utility>

#include "cue/cue_fast_paint.h"

namespace morvi {
namespace {

// Whether `image`, painted at the origin, lies under every pixel of the clip.
bool covers_clip(cairo_t* cr, cairo_surface_t* image) {
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(image, &scaleX, &scaleY);
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return x1 >= 0 && y1 >= 0 && x2 <= cairo_image_surface_get_width(image) / scaleX &&
           y2 <= cairo_image_surface_get_height(image) / scaleY;
}

void clear(cairo_t* cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
}

}  // namespace

CueRenderer::CueRenderer(const CueScene& scene, CueImage layers, CueImage backdrop)
    : scene_{scene},
      layersAsImage_{layers != nullptr ||
                     std::any_of(scene.layers().begin(), scene.layers().end(),
                                 [](const CueLayer& l) { return l.kind != CueLayer::Kind::flat; })},
      layers_{std::move(layers)},
      backdrop_{std::move(backdrop)} {}

void CueRenderer::draw(cairo_t* cr, double opacity, double backdropShare) const {
    cairo_save(cr);
    const double share = backdropShare >= 0 ? std::min(backdropShare, 1.0) : 0.0;
    if (!backdrop_ || share == 0) {
        drawLayers(cr, opacity);
    } else if (share == 1 && covers_clip(cr, backdrop_.get())) {
        drawImage(cr, backdrop_.get(), opacity);
    } else {
        drawLayersUnderBackdrop(cr, opacity, share);
    }
    cairo_restore(cr);
}

void CueRenderer::drawLayers(cairo_t* cr, double opacity) const {
    if (layersAsImage_) {
        drawImage(cr, layers_.get(), opacity);
    } else {
        drawFlat(cr, opacity);
    }
}

void CueRenderer::drawLayersUnderBackdrop(cairo_t* cr, double opacity, double share) const {
    if (!(opacity > 0)) {
        clear(cr);
        return;
    }
    // Faded as a whole, like the backdrop alone: the cross-fade is made at full strength first.
    const bool faded = opacity < 1;
    if (faded) {
        cairo_push_group(cr);
    }
    drawLayers(cr, 1.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, backdrop_.get(), 0, 0);
    cairo_paint_with_alpha(cr, share);
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_save(cr);
        clear(cr);
        cairo_restore(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint_with_alpha(cr, opacity);
    }
}

void CueRenderer::drawImage(cairo_t* cr, cairo_surface_t* image, double opacity) {
    if (image == nullptr || !(opacity > 0)) {
        clear(cr);
        return;
    }
    if (opacity < 1 && paint_scaled_image(cr, image, opacity)) {
        return;
    }
    // A copy scaled down in place: what painting the image at that opacity over a cleared
    // target gives, without the blend that pixman has no fast path for.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    if (opacity < 1) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_rgba(cr, 0, 0, 0, opacity);
        cairo_paint(cr);
    }
}

void CueRenderer::drawFlat(cairo_t* cr, double opacity) const {
    // Flat layers give every pixel the same colour: blend them once into a single pixel, then
    // fill the target with it.
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* blend = cairo_create(pixel);
    clear(blend);
    cairo_set_operator(blend, CAIRO_OPERATOR_OVER);
    for (const CueLayer& layer : scene_.layers()) {
        cairo_set_source_rgba(blend, layer.color.red, layer.color.green, layer.color.blue,
                              layer.alpha);
        cairo_paint_with_alpha(blend, opacity);
    }
    cairo_destroy(blend);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixel, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint(cr);
    cairo_surface_destroy(pixel);
}

}  // namespace morvi
