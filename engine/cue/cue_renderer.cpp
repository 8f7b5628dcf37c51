#include "cue/cue_renderer.h"

#include <algorithm>
#include <utility>

#include "cue/cue_fast_paint.h"

namespace morvi {

CueRenderer::CueRenderer(const CueScene& scene, CueImage image)
    : scene_{scene},
      drawsImage_{image != nullptr ||
                  std::any_of(scene.layers().begin(), scene.layers().end(),
                              [](const CueLayer& l) { return l.kind != CueLayer::Kind::flat; })},
      image_{std::move(image)} {}

void CueRenderer::draw(cairo_t* cr, double opacity) const {
    cairo_save(cr);
    if (drawsImage_) {
        drawImage(cr, opacity);
    } else {
        drawFlat(cr, opacity);
    }
    cairo_restore(cr);
}

void CueRenderer::drawImage(cairo_t* cr, double opacity) const {
    if (!image_ || !(opacity > 0)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        return;
    }
    if (opacity < 1 && paint_scaled_image(cr, image_.get(), opacity)) {
        return;
    }
    // A copy scaled down in place: what painting the image at that opacity over a cleared
    // target gives, without the blend that pixman has no fast path for.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image_.get(), 0, 0);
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
    cairo_set_operator(blend, CAIRO_OPERATOR_CLEAR);
    cairo_paint(blend);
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
