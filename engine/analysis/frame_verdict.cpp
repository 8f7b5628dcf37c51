/*
 * Combines a frame's measurement, its hand count and the gate's state after the frame into the
 * reason code, the tracking report and the two review flags.
 */
#include "analysis/frame_verdict.h"

namespace morvi {

namespace {

// A hand this much beyond the radius no longer disturbs the calm.
constexpr double kQuietMargin = 1.35;

FrameReason reasonFor(const FrameMeasurement& measurement, int handCount,
                      const ProximityGate& gate) {
    // Checked in this order, so the first failing condition names the reason; an active gate
    // outranks the radius test.
    if (!measurement.faceFound)
        return FrameReason::noFace;
    if (handCount == 0)
        return FrameReason::noHand;
    if (!measurement.nearest)
        return FrameReason::noHandPoint;
    if (gate.active)
        return FrameReason::cue;
    return *measurement.nearest > gate.radius ? FrameReason::outside : FrameReason::inside;
}

TrackingReport trackingFor(const FrameMeasurement& measurement, int handCount,
                           const ProximityGate& gate) {
    const bool handsWithoutPoint = handCount > 0 && !measurement.nearest;
    TrackingReport report;
    report.unusable = !measurement.faceFound || handsWithoutPoint || gate.uncertain;
    if (!measurement.faceFound)
        report.issue = 1;
    else if (handsWithoutPoint)
        report.issue = 2;
    return report;
}

}  // namespace

FrameVerdict judgeFrame(const FrameMeasurement& measurement, int handCount,
                        const ProximityGate& gate) {
    const bool valid =
        measurement.faceFound && (measurement.nearest || handCount == 0) && !gate.uncertain;
    // With no distance, quiet is true unless the gate is active; while the gate is active it is
    // never quiet; otherwise the hand must be beyond 1.35 radii, so a radius of 0.5 needs more
    // than 0.675.
    const bool quiet = !measurement.nearest || gate.active
                           ? !gate.active
                           : *measurement.nearest > gate.radius * kQuietMargin;
    return {reasonFor(measurement, handCount, gate), trackingFor(measurement, handCount, gate),
            valid, quiet};
}

}  // namespace morvi
