#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/engine_codes.h"
#include "cue/cue_recipe.h"
#include "cue/cue_scene.h"
#include "cue/cue_surface.h"
#include "cue/cue_timeline.h"
#include "cue/keyframe_animation.h"
#include "morvi_native.h"
#include "scheduling/clock.h"
#include "scheduling/serial_queue.h"

namespace morvi {

// The visual cue drawn over the screen under the pointer: one cue at a time, the newest request
// winning, each stage reported to the cue callback on the UI thread.
class NativeCue : public std::enable_shared_from_this<NativeCue> {
  public:
    // `ui` is the UI thread's queue; the surface is only touched there. `reduceMotion` reads
    // the system setting, on the UI thread, once per cue.
    static std::shared_ptr<NativeCue> create(SerialQueue& ui, const Clock& clock,
                                             CueSurface& surface,
                                             std::function<bool()> reduceMotion);

    // The process's one cue panel, on the GLib main context; lives until the process ends.
    static NativeCue& shared();

    // Nothing here filters what lies behind a window: the styles that blur or desaturate the
    // screen draw a filtered still picture of it where one can be taken, and otherwise only
    // their shades, veils and washes.
    static constexpr bool available() { return false; }

    // Takes effect at once, on any thread.
    void setCallback(NativeCallback callback) { callback_.store(callback); }

    // Durations in milliseconds. Runs at once on the UI thread, else is posted there.
    void show(std::int64_t style, std::int64_t intensity, double blur, double fadeInMs,
              double holdMs, double fadeOutMs, std::uint64_t revision);
    // Ends the cue on screen, if any. Runs at once on the UI thread, else is posted there.
    void cancel();

  private:
    NativeCue(SerialQueue& ui, const Clock& clock, CueSurface& surface,
              std::function<bool()> reduceMotion);

    void onUi(SerialQueue::Work work);
    void present(const CueRecipe& recipe, const CueTimeline& timeline, std::uint64_t revision);
    // Ends the cue unless its frames still may: counted from the end of the surface's hold.
    void armSafety(std::uint64_t revision, double delay);
    void finish(std::uint64_t revision, CueEvent stage);
    void removeAnimations();
    void send(CueEvent event, double a, double b) const;

    SerialQueue& ui_;
    const Clock& clock_;
    CueSurface& surface_;
    std::function<bool()> reduceMotion_;
    // Registered during start-up while the UI thread may already read it.
    std::atomic<NativeCallback> callback_{nullptr};

    std::uint64_t revision_ = 0;
    double startedAt_ = 0.0;
    double total_ = 0.0;  // the shown cue's timeline, in seconds
    // The revision whose animations have not yet reported their end.
    std::optional<std::uint64_t> animating_;
    std::unique_ptr<QueueTimer> safety_;
};

}  // namespace morvi
