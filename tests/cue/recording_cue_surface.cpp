/*
 * Records show and hide calls for tests, stores the animated level, and answers level and delay
 * from the clock measured against the hold.
 */
#include "recording_cue_surface.h"

#include <algorithm>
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
    animatedAt_ = clock_.monotonicSeconds();
    if (!framesStall) {
        // Fires at the level's end plus the hold: end 3.0, hold 0.5, animated at 2.0 waits 1.5 s.
        lastFrame_ = ui_.after(level.endTime() + holdFor - animatedAt_, std::move(ranToEnd));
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
    return level_ && delay() >= holdFor ? level_->value(clock_.monotonicSeconds() - holdFor) : 0.0;
}

double RecordingCueSurface::delay() const {
    // Grows with the time since animate and stops at the hold.
    return level_ ? std::min(clock_.monotonicSeconds() - animatedAt_, holdFor) : 0.0;
}

}  // namespace morvi
