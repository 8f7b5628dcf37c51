/*
 * Decides when a cue held at level 0 starts to fade in, from how far its screen picture has come,
 * and eases in a picture that arrives late. cue_fade_start maps a stage and the time waited to a
 * decision. CuePictureTake keeps one atomic step shared by the worker and the cue: the worker
 * moves it from waiting to taking to taken by compare-exchange, and the cue moves it to given up.
 * fadeStart reads the stage, asks cue_fade_start, and gives up a still-waiting take only by
 * compare-exchange, asking again if the worker began in the meantime.
 */
#include "cue/cue_picture_wait.h"

#include <algorithm>
#include <cmath>

#include "cue/keyframe_animation.h"

namespace morvi {
namespace {

// Long enough to read as a gentle change at any level of the cue.
constexpr double kLatePictureFade = 0.8;
// The most a late picture moves in one frame.
constexpr double kLatePictureStep = 0.125;

}  // namespace

CueFadeStart cue_fade_start(CuePictureStage stage, double waited, const CuePictureWait& wait) {
    switch (stage) {
        case CuePictureStage::none:
            return CueFadeStart::withLayers;
        case CuePictureStage::ready:
            return CueFadeStart::withPicture;
        default:
            break;
    }
    // Not a number counts as a wait that has run out.
    if (waited < wait.forPicture) {
        return CueFadeStart::wait;
    }
    // Past forPicture, a filtering picture lets the layers start without it, a taking one gets
    // until forTake, and a waiting one is dropped; with the defaults, taking at 0.3 s waits, at
    // 0.4 s gives up.
    switch (stage) {
        case CuePictureStage::filtering:
            return CueFadeStart::withLayers;
        case CuePictureStage::taking:
            return waited < wait.forTake ? CueFadeStart::wait : CueFadeStart::withLayersGivingUp;
        default:
            return CueFadeStart::withLayersGivingUp;
    }
}

double cue_late_picture_share(double since, double shown) {
    const double before = shown > 0 ? std::min(shown, 1.0) : 0.0;
    if (!(since > 0)) {
        return before;
    }
    // Never below what was shown, and at most kLatePictureStep more per call: shown 0.5 with eased
    // 0.9 gives min(0.9, 0.625) = 0.625.
    const double eased = kEaseInEaseOut.apply(std::min(since / kLatePictureFade, 1.0));
    return std::max(before, std::min(eased, before + kLatePictureStep));
}

bool CuePictureTake::begin() {
    int expected = kWaiting;
    return step_.compare_exchange_strong(expected, kTaking);
}

void CuePictureTake::taken() {
    int expected = kTaking;
    step_.compare_exchange_strong(expected, kTaken);
}

bool CuePictureTake::giveUpUnlessBegun() {
    int expected = kWaiting;
    // Also true when the take was already given up, so a repeated call still counts; false once
    // the worker is taking or has taken it.
    return step_.compare_exchange_strong(expected, kGivenUp) || expected == kGivenUp;
}

void CuePictureTake::giveUp() {
    step_.store(kGivenUp);
}

CueFadeStart CuePictureTake::fadeStart(double waited, const CuePictureWait& wait) {
    for (;;) {
        const CuePictureStage now = stage();
        const CueFadeStart start = cue_fade_start(now, waited, wait);
        if (start != CueFadeStart::withLayersGivingUp) {
            return start;
        }
        // Here the stage is taking past forTake, so the step is stored as given up outright.
        if (now != CuePictureStage::waiting) {
            giveUp();
            return start;
        }
        if (giveUpUnlessBegun()) {
            return start;
        }
        // Begun in the meantime: asked again at the stage it has reached.
    }
}

bool CuePictureTake::givenUp() const {
    return step_.load() == kGivenUp;
}

CuePictureStage CuePictureTake::stage() const {
    switch (step_.load()) {
        case kWaiting:
            return CuePictureStage::waiting;
        case kTaking:
            return CuePictureStage::taking;
        case kTaken:
            // Once read, the screen may change; the cue sees the picture as being filtered.
            return CuePictureStage::filtering;
        default:
            // Given up reads as none.
            return CuePictureStage::none;
    }
}

}  // namespace morvi
