#include "cue/cue_renderer.h"

#include <algorithm>
#include <utility>

#include "cue/cue_gradients.h"

namespace morvi {
namespace {

using DrawImage = void (*)(cairo_t*, const CueRecipe&, double, double);

DrawImage image_drawer(const CueScene& scene) {
    for (const CueLayer& layer : scene.layers()) {
        switch (layer.kind) {
            case CueLayer::Kind::vignetteImage:
                return draw_vignette;
            case CueLayer::Kind::ambientImage:
                return draw_ambient;
            case CueLayer::Kind::flat:
                break;
        }
    }
    return nullptr;
}

}  // namespace

CueRenderer::CueRenderer(const CueScene& scene, int width, int height) : scene_{scene} {
    const DrawImage draw_image = image_drawer(scene_);
    if (draw_image == nullptr) {
        return;
    }
    Image image{
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))};
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    cairo_t* cr = cairo_create(image.get());
    draw_image(cr, scene_.recipe(), cairo_image_surface_get_width(image.get()),
               cairo_image_surface_get_height(image.get()));
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (drawn) {
        image_ = std::move(image);
    }
}

void CueRenderer::draw(cairo_t* cr, double opacity) const {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const CueLayer& layer : scene_.layers()) {
        if (layer.kind == CueLayer::Kind::flat) {
            cairo_set_source_rgba(cr, layer.color.red, layer.color.green, layer.color.blue,
                                  layer.alpha);
        } else if (image_) {
            cairo_set_source_surface(cr, image_.get(), 0, 0);
        } else {
            continue;
        }
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
}

}  // namespace morvi
