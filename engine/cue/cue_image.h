#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cue/cue_scene.h"

namespace morvi {

// A full-screen gradient image of a cue; shared between the cache and the renderers using it,
// never changed once drawn.
using CueImage = std::shared_ptr<cairo_surface_t>;

// What a gradient image depends on: its kind, the gradients' alphas and the screen size.
struct CueImageKey {
    CueLayer::Kind kind;
    CueRecipe recipe;  // only its gradient alphas count
    int width;
    int height;

    bool operator==(const CueImageKey& other) const;
};

// The key of the scene's image layer on a screen of that size; none when it has no image layer.
std::optional<CueImageKey> cue_image_key(const CueScene& scene, int width, int height);

// Draws the image (at least 1 × 1 pixel); null when cairo cannot. Touches nothing shared, so it
// may run on any thread.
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
