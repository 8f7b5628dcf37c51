/*
 * Turns a cue scene into one full-screen image and keeps recently drawn ones for reuse.
 * cue_image_key gives a key only for scenes that have a gradient layer. render_cue_image draws the
 * key's scene into a new image, and CueImageCache stores images in a vector ordered by use.
 * Finding a key moves it to the back; keeping a new one when the cache is full evicts the front.
 */
#include "cue/cue_image.h"

#include <algorithm>

#include "cue/cue_gradients.h"
#include "cue/mapped_pixels.h"

namespace morvi {
namespace {

// Compares the style and every alpha field; recipe fields not listed here do not split cache
// entries.
bool same_layers(const CueRecipe& a, const CueRecipe& b) {
    return a.style == b.style && a.vignetteEdge == b.vignetteEdge &&
           a.vignetteMid == b.vignetteMid && a.focusVeil == b.focusVeil &&
           a.desaturateVeil == b.desaturateVeil && a.ambientAlpha == b.ambientAlpha &&
           a.ambientPetrolAlpha == b.ambientPetrolAlpha &&
           a.ambientEdgeAlpha == b.ambientEdgeAlpha && a.comboColorAlpha == b.comboColorAlpha &&
           a.comboVeil == b.comboVeil && a.focusShade == b.focusShade;
}

}  // namespace

bool CueImageKey::operator==(const CueImageKey& other) const {
    return width == other.width && height == other.height && same_layers(recipe, other.recipe);
}

std::optional<CueImageKey> cue_image_key(const CueScene& scene, int width, int height) {
    for (const CueLayer& layer : scene.layers()) {
        if (layer.kind != CueLayer::Kind::flat) {
            // Sizes are raised to at least 1, matching the size that render_cue_image draws, so
            // keys for a zero-sized screen still compare equal.
            return CueImageKey{scene.recipe(), std::max(width, 1), std::max(height, 1)};
        }
    }
    return std::nullopt;
}

void draw_cue_layers(cairo_t* cr, const CueScene& scene, double width, double height) {
    // The save and restore keep the caller's operator and source as they were, while each layer
    // blends OVER those beneath.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const CueLayer& layer : scene.layers()) {
        switch (layer.kind) {
            case CueLayer::Kind::flat:
                cairo_set_source_rgba(cr, layer.color.red, layer.color.green, layer.color.blue,
                                      layer.alpha);
                cairo_paint(cr);
                break;
            case CueLayer::Kind::vignetteImage:
                draw_vignette(cr, scene.recipe(), width, height);
                break;
            case CueLayer::Kind::ambientImage:
                draw_ambient(cr, scene.recipe(), width, height);
                break;
            case CueLayer::Kind::shadeImage:
                draw_shade(cr, scene.recipe(), width, height);
                break;
        }
    }
    cairo_restore(cr);
}

CueImage render_cue_image(const CueImageKey& key) {
    const CueImage image =
        make_mapped_image(CAIRO_FORMAT_ARGB32, std::max(key.width, 1), std::max(key.height, 1));
    if (!image) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(image.get());
    const double width = cairo_image_surface_get_width(image.get());
    const double height = cairo_image_surface_get_height(image.get());
    draw_cue_layers(cr, CueScene{key.recipe}, width, height);
    // Read before the context is destroyed, since a failed drawing shows only in the context's
    // status.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
    // A null result is ignored by keep, so failed drawings are never cached.
    return drawn ? image : nullptr;
}

CueImage CueImageCache::find(const CueImageKey& key) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == key; });
    if (entry == entries_.end()) {
        return nullptr;
    }
    // Most recently used last.
    std::rotate(entry, entry + 1, entries_.end());
    return entries_.back().second;
}

void CueImageCache::keep(const CueImageKey& key, CueImage image) {
    // A capacity of 0 turns the cache off.
    if (capacity_ == 0 || !image) {
        return;
    }
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == key; });
    // An existing entry for the key is removed first, so the size stays unchanged and the new
    // image goes to the back.
    if (entry != entries_.end()) {
        entries_.erase(entry);
    } else if (entries_.size() >= capacity_) {
        // The front entry is the least recently used.
        entries_.erase(entries_.begin());
    }
    entries_.emplace_back(key, std::move(image));
}

}  // namespace morvi
