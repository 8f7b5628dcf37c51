#include "cue/cue_image.h"

#include <algorithm>

#include "cue/cue_gradients.h"

namespace morvi {
namespace {

bool same_gradients(const CueRecipe& a, const CueRecipe& b) {
    return a.vignetteEdge == b.vignetteEdge && a.vignetteMid == b.vignetteMid &&
           a.ambientAlpha == b.ambientAlpha && a.ambientPetrolAlpha == b.ambientPetrolAlpha &&
           a.ambientEdgeAlpha == b.ambientEdgeAlpha;
}

}  // namespace

bool CueImageKey::operator==(const CueImageKey& other) const {
    return kind == other.kind && width == other.width && height == other.height &&
           same_gradients(recipe, other.recipe);
}

std::optional<CueImageKey> cue_image_key(const CueScene& scene, int width, int height) {
    for (const CueLayer& layer : scene.layers()) {
        if (layer.kind != CueLayer::Kind::flat) {
            return CueImageKey{layer.kind, scene.recipe(), std::max(width, 1), std::max(height, 1)};
        }
    }
    return std::nullopt;
}

CueImage render_cue_image(const CueImageKey& key) {
    CueImage image{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(key.width, 1),
                                              std::max(key.height, 1)),
                   cairo_surface_destroy};
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(image.get());
    const double width = cairo_image_surface_get_width(image.get());
    const double height = cairo_image_surface_get_height(image.get());
    if (key.kind == CueLayer::Kind::vignetteImage) {
        draw_vignette(cr, key.recipe, width, height);
    } else if (key.kind == CueLayer::Kind::ambientImage) {
        draw_ambient(cr, key.recipe, width, height);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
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
    if (capacity_ == 0 || !image) {
        return;
    }
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == key; });
    if (entry != entries_.end()) {
        entries_.erase(entry);
    } else if (entries_.size() >= capacity_) {
        entries_.erase(entries_.begin());
    }
    entries_.emplace_back(key, std::move(image));
}

}  // namespace morvi
