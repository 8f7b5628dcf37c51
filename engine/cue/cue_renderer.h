#pragma once

#include <cairo.h>

#include "cue/cue_image.h"
#include "cue/cue_scene.h"

namespace morvi {

// Draws the layers of one cue. A scene with a gradient is blended into one image beforehand
// (render_cue_image, kept in a CueImageCache), and so is one drawn over a still picture of the
// screen (compose_cue_backdrop), so a frame only blends that image; flat layers alone are blended
// into a single pixel at each frame.
class CueRenderer {
  public:
    // `layers` is the scene's layers blended at their peak; null leaves a scene with a gradient
    // empty (not drawn yet, or cairo could not draw it) and paints a scene of flat layers alone.
    // `backdrop`, where there is one, is the filtered picture of the screen with the layers over
    // it, opaque.
    CueRenderer(const CueScene& scene, CueImage layers, CueImage backdrop = nullptr);

    // Replaces everything under the current clip with the cue at that opacity, the backdrop faded
    // in over the layers alone by `backdropShare` (0 to 1). An image is faded as a whole, as a
    // compositing manager fades the window: the same pixels as clearing and painting the image at
    // that opacity. Flat layers alone give the same pixels as clearing and painting each over the
    // last at that opacity. Where the backdrop falls short of the clip, the layers alone show:
    // never a clear hole in the cue.
    void draw(cairo_t* cr, double opacity, double backdropShare = 1.0) const;

  private:
    void drawLayers(cairo_t* cr, double opacity) const;
    void drawLayersUnderBackdrop(cairo_t* cr, double opacity, double share) const;
    static void drawImage(cairo_t* cr, cairo_surface_t* image, double opacity);
    void drawFlat(cairo_t* cr, double opacity) const;

    CueScene scene_;
    bool layersAsImage_ = false;
    CueImage layers_;
    CueImage backdrop_;
};

}  // namespace morvi
