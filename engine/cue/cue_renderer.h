#pragma once

#include <cairo.h>

#include "cue/cue_image.h"
#include "cue/cue_scene.h"

namespace morvi {

// Draws the layers of one cue. Its gradient image is drawn beforehand (render_cue_image, kept in
// a CueImageCache), so a frame only blends.
class CueRenderer {
  public:
    // `image` is the scene's image layer; null leaves that layer empty (not drawn yet, or cairo
    // could not draw it).
    CueRenderer(const CueScene& scene, CueImage image);

    // Replaces everything under the current clip with the layers at that opacity: the same
    // pixels as clearing and then painting each layer over the last at that opacity, in one or
    // two passes over the target.
    void draw(cairo_t* cr, double opacity) const;

  private:
    void drawImage(cairo_t* cr, double opacity) const;
    void drawFlat(cairo_t* cr, double opacity) const;

    CueScene scene_;
    bool hasImageLayer_ = false;
    CueImage image_;
};

}  // namespace morvi
