// The engine's per-frame work: the frame gate, the throttle, the detector requests and the
// decision with its fixed order of events.

#include <algorithm>
#include <vector>

#include "analysis/frame_verdict.h"
#include "camera/camera_log_messages.h"
#include "core/native_engine.h"

namespace morvi {

namespace {

// At most fifteen analyses a second, measured between analysis starts.
constexpr double kAnalysisInterval = 1.0 / 15.0;

// Sent as the first argument of EngineEvent::Stage, in the order a successful analysis reaches
// them; noImage marks a sample without a picture.
enum class Stage : int {
    requestsStarting = 2,
    faceDone = 3,
    handsDone = 4,
    evaluated = 5,
    noImage = 6,
};

// Each is sent through startupMark only while its flag is still unset.
enum class StartupPhase : int { firstFrame = 3, firstAnalysis = 4 };

}  // namespace

// For each sample: RawFrame always, then the admission check, then the preview for every admitted
// image, then analysis at most once per kAnalysisInterval.
void NativeEngine::captureOutput(const BgraFrame& frame, double arrival) {
    emit(EngineEvent::RawFrame);
    // A snooze deadline that has passed still blocks until the watchdog clears it.
    if (!lifecycle_.admitsFrames())
        return;
    const double now = arrival;
    // Set for empty samples too, so any admitted sample counts as a delivered frame.
    lastFrameAt_ = services_.clock.wallNow();
    if (frame.empty()) {
        emit(EngineEvent::Stage, static_cast<double>(Stage::noImage));
        emit(EngineEvent::FrameError);
        return;
    }
    if (!startupFrameSeen_) {
        startupFrameSeen_ = true;
        startupMark(static_cast<int>(StartupPhase::firstFrame));
    }

    // Static, so the references held by PreviewSources stay valid while no detector exists yet.
    static const std::vector<FaceObservation> noFaces;
    static const std::vector<HandObservation> noHands;
    // The preview draws the detector's results from the last analysis, not from this frame.
    preview_.makePreview(
        frame, now,
        PreviewSources{detector_ ? detector_->faceResults() : noFaces,
                       detector_ ? detector_->handResults() : noHands, gate_, fingerFallback_,
                       detectionMode_, lastProcessed_, previewFaceRegion_, previewFacePoints_});

    // Negated so that a NaN difference also skips. lastProcessed_ starts at minus infinity, so the
    // first frame always passes; with arrivals at 0, 0.04 and 0.08 s, the second is skipped and
    // the third analysed.
    if (!(now - lastProcessed_ >= kAnalysisInterval))
        return;
    // Set before analysing, so a failed analysis also counts toward the throttle.
    lastProcessed_ = now;
    emit(EngineEvent::SourceSize, frame.width, frame.height);
    analyse(frame, now);
}

void NativeEngine::captureOutputDropped() {
    emit(EngineEvent::Dropped);
}

// Clamped at 0 so a clock reading before startupBegan_ never reports a negative time.
void NativeEngine::startupMark(int phase) {
    const double elapsed =
        std::max((services_.clock.monotonicSeconds() - startupBegan_) * 1000, 0.0);
    emit(EngineEvent::StartupStage, phase, elapsed);
    cameraLog_.diagnostic(startupPhaseMessage(phase, elapsed));
}

void NativeEngine::sendMilliseconds(EngineEvent event, double since) {
    emit(event, (services_.clock.monotonicSeconds() - since) * 1000, 0);
}

// Times are taken after the image is prepared, after the face request and after the hand request;
// every failure goes to analysisFailed, which still feeds the gate.
void NativeEngine::analyse(const BgraFrame& frame, double t) {
    const auto image = analysisFrame_.image(frame, detail_);
    if (!image) {
        analysisFailed(t);
        return;
    }
    const double u0 = services_.clock.monotonicSeconds();
    emit(EngineEvent::Prepare, (u0 - t) * 1000, 0);
    emit(EngineEvent::AnalysisSize, image->width, image->height);

    // Made on first need; when the factory is absent or returns null, it is tried again at every
    // analysis.
    if (!detector_ && services_.makeDetector)
        detector_ = services_.makeDetector();
    if (!detector_) {
        analysisFailed(t);
        return;
    }
    emit(EngineEvent::VisionStarted);
    emit(EngineEvent::Stage, static_cast<double>(Stage::requestsStarting));

    if (!detector_->performFace(*image)) {
        analysisFailed(t);
        return;
    }
    const double u1 = services_.clock.monotonicSeconds();
    emit(EngineEvent::FaceFinished);
    emit(EngineEvent::Stage, static_cast<double>(Stage::faceDone));

    if (!detector_->performHands(*image)) {
        analysisFailed(t);
        return;
    }
    const double u2 = services_.clock.monotonicSeconds();
    emit(EngineEvent::RequestTimes, (u1 - u0) * 1000, (u2 - u1) * 1000);
    emit(EngineEvent::HandsFinished);
    emit(EngineEvent::Stage, static_cast<double>(Stage::handsDone));

    // Cleared before measure, which refills them only in face mode.
    previewFaceRegion_.reset();
    previewFacePoints_.clear();
    // Measured in the delivered frame's proportions; the analysis image keeps them.
    const double aspect = static_cast<double>(frame.height) / frame.width;
    decideAndReport(measure(aspect), t);
}

FrameMeasurement NativeEngine::measure(double aspect) {
    const auto& faces = detector_->faceResults();
    const auto& hands = detector_->handResults();
    if (detectionMode_ == DetectionMode::mouth)
        return measureMouth(faces, hands, aspect, gate_.active, fingerFallback_);
    FaceModeMeasurement result = measureFace(faces, hands, aspect);
    previewFaceRegion_ = std::move(result.region);
    previewFacePoints_ = std::move(result.points);
    return result.measurement;
}

// Detections, Stage and Frame go out before the gate sees this measurement; Frame sends -1 when
// there is no nearest distance.
void NativeEngine::decideAndReport(const FrameMeasurement& measurement, double t) {
    const int faceCount = static_cast<int>(detector_->faceResults().size());
    const int handCount = static_cast<int>(detector_->handResults().size());
    emit(EngineEvent::Detections, faceCount, handCount);
    emit(EngineEvent::Stage, static_cast<double>(Stage::evaluated));
    emit(EngineEvent::Frame, measurement.nearest.value_or(-1), handCount);

    // Active is announced once, at the first completed analysis rather than the first frame.
    if (!announcedActive_) {
        announcedActive_ = true;
        startupMark(static_cast<int>(StartupPhase::firstAnalysis));
        emitState(EngineState::Active);
    }

    // True marks the start of an approach, which goes both to Approach and to the review sample.
    const bool started = gate_.update(measurement.nearest, t, handCount > 0);
    if (started)
        emit(EngineEvent::Approach);

    const FrameVerdict verdict = judgeFrame(measurement, handCount, gate_);
    review_.sample(t, services_.clock.wallNow(), verdict.reviewValid, verdict.reviewQuiet, started);
    emit(EngineEvent::HintActive, gate_.active ? 1 : 0);

    const SoundPreferences& sound = sound_.soundPreferences();
    // The policy weighs the gate's state against the enabled setting at time t; a cue plays only
    // when it returns true.
    if (soundCue_.update(gate_.active, sound.enabled, t))
        sound_.playCue(sound.preset, sound.volume);

    emit(EngineEvent::Tracking, verdict.tracking.unusable ? 1 : 0, verdict.tracking.issue);
    emit(EngineEvent::Reason, static_cast<double>(verdict.reason), gate_.phase());
    emit(EngineEvent::Fingers, measurement.validCount, measurement.fallbackCount);
    emit(EngineEvent::DetectionConfig, static_cast<double>(detectionMode_), gate_.radius);
    sendMilliseconds(EngineEvent::Inference, t);
}

// Feeds the gate an empty measurement with hand presence unknown, reports tracking unusable with
// issue code 3 and the failed reason, and clears the preview's face data.
void NativeEngine::analysisFailed(double t) {
    previewFaceRegion_.reset();
    previewFacePoints_.clear();
    gate_.update(std::nullopt, t, std::nullopt);
    emit(EngineEvent::HintActive, gate_.active ? 1 : 0);
    emit(EngineEvent::Tracking, 1, 3);
    emit(EngineEvent::Reason, static_cast<double>(FrameReason::failed), gate_.phase());
    // Keeps the edge of the cue condition current without sounding.
    soundCue_.update(gate_.active, false, t);
    // Breaks the review's run, so a failed frame is not counted as a valid or quiet sample.
    review_.interrupt();
    emit(EngineEvent::FrameError);
    sendMilliseconds(EngineEvent::Inference, t);
}

}  // namespace morvi
