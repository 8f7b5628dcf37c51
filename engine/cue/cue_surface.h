#pragma once

#include <functional>
#include <optional>

#include "cue/cue_scene.h"
#include "cue/keyframe_animation.h"

namespace morvi {

// A monitor's area in screen coordinates.
struct CueScreen {
    int x;
    int y;
    int width;
    int height;

    bool operator==(const CueScreen&) const = default;
};

// The window a cue is drawn in: transparent (or, where nothing can blend it, shaped to the
// screen's edges), above everything, never focused, letting every click through. All calls come
// from the UI thread.
class CueSurface {
  public:
    virtual ~CueSurface() = default;

    // The monitor under the pointer (or the primary one, or the first); none when there is no
    // monitor or no window can be kept above the others there.
    virtual std::optional<CueScreen> screenUnderPointer() = 0;
    virtual bool isVisible() const = 0;
    // Covers `screen` with the layers of `scene`, all at rest, in place of any earlier cue's
    // layers and animation; maps the window when it is hidden.
    virtual void show(const CueScreen& screen, const CueScene& scene) = 0;
    // Runs the opacity of every layer along `level`, redrawing at every frame. The surface may
    // hold the layers at level 0 for a moment before it begins (while a picture of the screen is
    // made), and then runs the whole of `level` from there. Once the frames reach its end,
    // `ranToEnd` is called once, on the UI thread; never when the cue was replaced or hidden
    // before that.
    virtual void animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) = 0;
    // Unmaps the window and drops its scene.
    virtual void hide() = 0;
    // The level the layers are drawn at now; 0 while nothing is animated.
    virtual double level() const = 0;
    // How much later than `level` has it the surface runs the animated cue: the time it held the
    // cue at level 0 before `level` began to run (so far, while it still holds it), and the time
    // its frames take past the end to come down to where `level` ends (bounded, so that frames
    // that stop altogether still let the cue be ended). 0 for a cue run as `level` has it.
    virtual double delay() const = 0;
};

}  // namespace morvi
