#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cue/cue_scene.h"

namespace morvi {

// A full-screen image of a cue; shared between the cache and the renderers using it, never
// changed once drawn.
using CueImage = std::shared_ptr<cairo_surface_t>;

// What the image of a scene with a gradient depends on: its style, the layers' alphas and the
// screen size.
struct CueImageKey {
    CueRecipe recipe;  // its style and alphas count, not its blur
    int width;
    int height;

    bool operator==(const CueImageKey& other) const;
};

// The key of the scene's image on a screen of that size; none when it has no gradient layer (its
// flat layers alone are cheap enough to paint at every frame).
std::optional<CueImageKey> cue_image_key(const CueScene& scene, int width, int height);

// Paints every layer of the scene at its peak, bottom to top, over what `cr` holds, on a screen
// of `width` × `height` user units.
void draw_cue_layers(cairo_t* cr, const CueScene& scene, double width, double height);

// The scene's layers at their peak, blended into one image (at least 1 × 1 pixel), so that a
// frame paints a single image however many layers the style has; null when cairo cannot draw it.
// Touches nothing shared, so it may run on any thread.
CueImage render_cue_image(const CueImageKey& key);

// The few images drawn last, so that the next cue of the same style, strength and screen starts
// without drawing. The oldest gives way when the cache is full.
class CueImageCache {
  public:
    explicit CueImageCache(std::size_t capacity) : capacity_{capacity} {}

    // The image for `key`, or null.
    CueImage find(const CueImageKey& key);
    void keep(const CueImageKey& key, CueImage image);

  private:
    std::size_t capacity_;
    std::vector<std::pair<CueImageKey, CueImage>> entries_;  // most recently used last
};

}  // namespace morvi
