#pragma once

#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_frame.h"
#include "analysis/bgra_frame.h"
#include "analysis/detector.h"
#include "analysis/frame_measurement.h"
#include "base/engine_codes.h"
#include "base/sound_preferences.h"
#include "camera/camera_backend.h"
#include "camera/camera_choice_flow.h"
#include "camera/camera_log.h"
#include "core/engine_services.h"
#include "core/session_lifecycle.h"
#include "core/stored_settings.h"
#include "decision/detection_mode.h"
#include "decision/face_region.h"
#include "decision/proximity_gate.h"
#include "decision/reaction_speed.h"
#include "morvi_native.h"
#include "preview/preview_builder.h"
#include "review/review_store.h"
#include "sound/native_audio.h"
#include "sound/sound_cue_policy.h"
#include "sound/sound_cues.h"

namespace morvi {

// The engine's one stateful object: it owns the detection settings and the approach gate and
// reports through the engine callback. Every field is touched only on the engine queue, except
// the camera name, which any thread may read under its lock. Building it is cheap: it opens no
// device, loads no model and starts nothing but the one-second watchdog and the rendering of
// the sound waves.
class NativeEngine {
  public:
    // Reads the stored settings and starts the watchdog.
    explicit NativeEngine(const EngineServices& services);
    // Waits for work already posted to the engine queue.
    ~NativeEngine();

    NativeEngine(const NativeEngine&) = delete;
    NativeEngine& operator=(const NativeEngine&) = delete;

    // The process's engine on the real services, built by the first caller (thread-safely) and
    // never torn down.
    static NativeEngine& shared();

    // Posted to the engine queue; the caller does not wait.
    void setCallback(NativeCallback callback);
    // A radius that is not finite is ignored; others are clamped to 0.15–0.5 face widths.
    void sensitivity(double radius);
    // Both values are stored, also when unchanged.
    void quality(bool detail, bool fallback);
    void pause();
    // Starts detection, asking for the camera first when `chooseCamera` is set or none has
    // been chosen yet.
    void start(bool chooseCamera);
    // Stops the camera until the deadline; a length that is not a positive number is ignored.
    void snooze(double seconds);

    // Run on the engine queue while the caller waits (inline when called from that queue).
    void stop();
    void flush();
    void setDetectionMode(DetectionMode mode);
    // `customDelay` has been validated by the caller: 0, or 0.5–5 s.
    void setReactionSpeed(ReactionSpeed speed, double customDelay);
    void logging(bool enabled);
    std::string detectionSettingsJSON();
    std::string soundJSON();
    std::string reviewJSON();
    // Posted to the engine queue: stores the sound settings, or plays the preset once as a test.
    void configureSound(bool enabled, std::int64_t preset, double volume, bool preview);

    // The capture session's delegate, on the engine queue. `frame` is empty for a sample that
    // carried no image; `arrival` is the monotonic time at which the sample was taken in.
    void captureOutput(const BgraFrame& frame, double arrival);
    void captureOutputDropped();

    // Any thread.
    std::string cameraName() const;
    // Renews (wanted) or ends the preview lease; the latest preview frame, or "{}".
    std::string preview(bool wanted);

  private:
    NativeEngine(const EngineServices& services, const StoredSettings& stored);

    // Hands one event to the engine callback; dropped while none is registered. Engine queue
    // only.
    void emit(EngineEvent event, double a = 0, double b = 0);
    void emitState(EngineState state);
    // A fresh gate from the current settings; any running episode is forgotten.
    void resetDetection();
    // The capture session's lifecycle, engine queue only (native_engine_session.cpp).
    CaptureServices& capture();
    CameraChoiceFlow& choice();
    void authorizedStart();
    void startSession();
    // Builds the capture graph for the selected camera; false when that failed.
    bool configureSession(CameraFlags flags);
    void stopSession();
    void cameraChosen(const CameraDevice& camera);
    void willSleep();
    void didWake();
    void runtimeError(const std::optional<CameraError>& error);
    void reportPerformance();
    void reportCaptureState();
    void pauseWith(EngineState closing);
    void watchdogTick();
    // Reports how far a session start has come: EngineEvent::StartupStage with the
    // milliseconds since the start began.
    void startupMark(int phase);

    // Frame analysis, engine queue only; `t` is the frame's arrival.
    void analyse(const BgraFrame& frame, double t);
    FrameMeasurement measure(double aspect);
    void decideAndReport(const FrameMeasurement& measurement, double t);
    void analysisFailed(double t);
    void sendMilliseconds(EngineEvent event, double since);

    EngineServices services_;
    SerialQueue& queue_;

    NativeCallback callback_ = nullptr;

    mutable std::mutex cameraNameLock_;
    std::string selectedName_;

    DetectionMode detectionMode_;
    double mouthRadius_ = 0.3;
    ReactionSpeed reactionSpeed_;
    double customDelay_ = 0;
    bool detail_;
    bool fingerFallback_;
    // Built from the settings above; rebuilt, never edited, when one of them changes.
    ProximityGate gate_;
    ReviewStore review_;
    NativeAudio audio_;
    SoundCues sound_;  // holds the sound settings
    SoundCuePolicy soundCue_;

    Clock::WallTime lastFrameAt_;
    double lastProcessed_ = -std::numeric_limits<double>::infinity();
    // Monotonic time of the last session start, and its first-frame and first-analysis marks.
    double startupBegan_ = 0;
    bool startupFrameSeen_ = false;
    bool announcedActive_ = false;

    AnalysisFrame analysisFrame_;
    std::unique_ptr<Detector> detector_;  // made at the first analysis
    // What the last analysis measured in face mode, for the preview.
    std::optional<FaceRegion> previewFaceRegion_;
    std::vector<Point> previewFacePoints_;
    // Its encodes report back to the engine queue, so the destructor waits for them.
    PreviewBuilder preview_;

    // The camera side. The lifecycle holds a session exactly while a capture graph is built for
    // the selected camera.
    CaptureServices* capture_ = nullptr;  // fetched at the first need
    std::unique_ptr<CameraChoiceFlow> choice_;
    CameraLog cameraLog_;
    SessionLifecycle lifecycle_;
    // Monotonic time and process CPU seconds of the previous performance report.
    std::optional<std::pair<double, double>> lastCPU_;
    // Expires with the engine, so that work posted from other threads afterwards does nothing.
    std::shared_ptr<NativeEngine*> self_;

    friend struct NativeEngineTestAccess;

    // Last, so that it stops before anything it reads goes away.
    std::unique_ptr<QueueTimer> watchdog_;
};

}  // namespace morvi
