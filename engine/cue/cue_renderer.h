#pragma once

#include <cairo.h>

#include "cue/cue_image.h"
#include "cue/cue_scene.h"

namespace morvi {

// Draws the layers of one cue. A scene with a gradient, or one drawn over a still picture of the
// screen, is blended into one image beforehand (render_cue_image, kept in a CueImageCache, or
// compose_cue_backdrop), so a frame only blends that image; flat layers alone are blended into
// a single pixel at each frame.
class CueRenderer {
  public:
    // `image` is the scene's layers blended at their peak, over the screen's picture where there
    // is one; null leaves a scene with a gradient empty (not drawn yet, or cairo could not draw
    // it) and paints a scene of flat layers alone.
    CueRenderer(const CueScene& scene, CueImage image);

    // Replaces everything under the current clip with the cue at that opacity, in one or two
    // passes over the target. An image is faded as a whole, as a compositing manager fades the
    // window: the same pixels as clearing and painting the image at that opacity. Flat layers
    // alone give the same pixels as clearing and painting each over the last at that opacity.
    void draw(cairo_t* cr, double opacity) const;

  private:
    void drawImage(cairo_t* cr, double opacity) const;
    void drawFlat(cairo_t* cr, double opacity) const;

    CueScene scene_;
    bool drawsImage_ = false;
    CueImage image_;
};

}  // namespace morvi
