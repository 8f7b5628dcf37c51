#pragma once

#include "analysis/frame_measurement.h"
#include "decision/proximity_gate.h"

namespace morvi {

// Why a frame came out as it did, as sent with EngineEvent::Reason.
enum class FrameReason : int {
    noFace = 1,
    noHand = 2,
    noHandPoint = 3,
    outside = 4,
    inside = 5,
    cue = 6,
    failed = 7,
};

// What the tracking reports (EngineEvent::Tracking): whether it is usable and its issue code,
// 0 none, 1 no usable face, 2 hands without a usable point, 3 analysis failed or frames stale.
struct TrackingReport {
    bool unusable = false;
    int issue = 0;
};

// A frame's judgement, taken after the gate has seen the frame.
struct FrameVerdict {
    FrameReason reason;
    TrackingReport tracking;
    bool reviewValid;  // a reliable observation for the review statistics
    bool reviewQuiet;  // calm: no hand near
};

FrameVerdict judgeFrame(const FrameMeasurement& measurement, int handCount,
                        const ProximityGate& gate);

}  // namespace morvi
