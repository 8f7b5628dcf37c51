#pragma once

#include <cairo.h>

#include <memory>

#include "cue/cue_scene.h"

namespace morvi {

// Draws the layers of one cue over a screen of the given size. The gradient images are rendered
// once, when the renderer is made, and only blended at each frame.
class CueRenderer {
  public:
    CueRenderer(const CueScene& scene, int width, int height);

    // Replaces everything under the current clip with the layers at that opacity.
    void draw(cairo_t* cr, double opacity) const;

  private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    using Image = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

    CueScene scene_;
    // The scene's image layer; none when the style has no image layer or the image could not be
    // made, which leaves that layer empty.
    Image image_;
};

}  // namespace morvi
