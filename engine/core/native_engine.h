#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/engine_codes.h"
#include "core/engine_services.h"
#include "core/sound_preferences.h"
#include "core/stored_settings.h"
#include "decision/detection_mode.h"
#include "decision/proximity_gate.h"
#include "decision/reaction_speed.h"
#include "morvi_native.h"
#include "preview/preview_builder.h"
#include "review/review_store.h"

namespace morvi {

// The engine's one stateful object: it owns the detection settings and the approach gate and
// reports through the engine callback. Every field is touched only on the engine queue, except
// the camera name, which any thread may read under its lock. Building it is cheap: it opens no
// device and starts nothing but the one-second watchdog.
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

    // Any thread.
    std::string cameraName() const;
    // Renews (wanted) or ends the preview lease; the latest preview frame, or "{}".
    std::string preview(bool wanted);

  private:
    NativeEngine(const EngineServices& services, const StoredSettings& stored);

    // Hands one event to the engine callback; dropped while none is registered. Engine queue
    // only.
    void emit(EngineEvent event, double a = 0, double b = 0);
    // A fresh gate from the current settings; any running episode is forgotten.
    void resetDetection();
    void stopSession();
    void pauseWith(EngineState closing);
    void watchdogTick();

    EngineServices services_;
    SerialQueue& queue_;

    NativeCallback callback_ = nullptr;

    mutable std::mutex cameraNameLock_;
    std::string selectedName_;

    DetectionMode detectionMode_;
    double mouthRadius_ = 0.3;
    ReactionSpeed reactionSpeed_;
    double customDelay_ = 0;
    bool diagnosticsEnabled_ = false;
    bool detail_;
    bool fingerFallback_;
    SoundPreferences soundPreferences_;
    // Built from the settings above; rebuilt, never edited, when one of them changes.
    ProximityGate gate_;
    ReviewStore review_;
    // Its encodes report back to the engine queue, so the destructor waits for them.
    PreviewBuilder preview_;

    // Last, so that it stops before anything it reads goes away.
    std::unique_ptr<QueueTimer> watchdog_;
};

}  // namespace morvi
