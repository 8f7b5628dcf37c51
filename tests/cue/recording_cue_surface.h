#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cue/cue_surface.h"
#include "scheduling/clock.h"
#include "scheduling/serial_queue.h"

namespace morvi {

// A cue surface without a window: records what it is asked to do and, like a frame timer that
// lands a frame exactly on the animation's end (after the hold), reports the end through the
// queue at that time.
class RecordingCueSurface final : public CueSurface {
  public:
    RecordingCueSurface(SerialQueue& ui, const Clock& clock) : ui_{ui}, clock_{clock} {}

    std::optional<CueScreen> screenUnderPointer() override { return screen; }
    bool isVisible() const override { return visible_; }
    void show(const CueScreen& screen, const CueScene& scene) override;
    void animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) override;
    void hide() override;

    // What `screenUnderPointer` answers; none stands for no monitor or no X server.
    std::optional<CueScreen> screen = CueScreen{0, 0, 1920, 1080};
    // Frames that never come: the end is never reported.
    bool framesStall = false;
    // How long each cue is held at level 0 (as for its picture) before its level runs.
    double holdFor = 0;

    // "show" and "hide", in order.
    const std::vector<std::string>& calls() const { return calls_; }
    const std::optional<CueScreen>& shownOn() const { return shownOn_; }
    const std::optional<CueScene>& scene() const { return scene_; }
    double level() const override;
    double delay() const override;

  private:
    SerialQueue& ui_;
    const Clock& clock_;
    bool visible_ = false;
    std::vector<std::string> calls_;
    std::optional<CueScreen> shownOn_;
    std::optional<CueScene> scene_;
    std::optional<KeyframeAnimation> level_;
    double animatedAt_ = 0;
    std::unique_ptr<QueueTimer> lastFrame_;
};

}  // namespace morvi
