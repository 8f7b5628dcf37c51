#include "recording_cue_surface.h"

#include <utility>

namespace morvi {

void RecordingCueSurface::show(const CueScreen& screen, const CueScene& scene) {
    calls_.push_back("show");
    visible_ = true;
    shownOn_ = screen;
    scene_ = scene;
    level_.reset();
    lastFrame_.reset();
}

void RecordingCueSurface::animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) {
    level_ = level;
    if (!framesStall) {
        lastFrame_ = ui_.after(level.endTime() - clock_.monotonicSeconds(), std::move(ranToEnd));
    }
}

void RecordingCueSurface::hide() {
    calls_.push_back("hide");
    visible_ = false;
    scene_.reset();
    level_.reset();
    lastFrame_.reset();
}

double RecordingCueSurface::level() const {
    return level_ ? level_->value(clock_.monotonicSeconds()) : 0.0;
}

}  // namespace morvi
