#include "core/native_engine.h"

#include <algorithm>
#include <cmath>

#include "base/engine_keys.h"
#include "core/detection_settings.h"
#include "core/process_services.h"

namespace morvi {

namespace {

constexpr double kMinimumRadius = 0.15;
constexpr double kMaximumRadius = 0.5;
constexpr double kWatchdogInterval = 1.0;

}  // namespace

NativeEngine::NativeEngine(const EngineServices& services)
    : NativeEngine(services, load_stored_settings(services.preferences)) {}

NativeEngine::NativeEngine(const EngineServices& services, const StoredSettings& stored)
    : services_(services),
      queue_(services.engineQueue),
      selectedName_("Noch keine Kamera gewählt"),
      detectionMode_(stored.detectionMode),
      reactionSpeed_(stored.reactionSpeed),
      detail_(stored.detail),
      fingerFallback_(stored.fingerFallback),
      gate_(gate(detectionMode_, mouthRadius_, reactionSpeed_, customDelay_)),
      review_(services.preferences),
      audio_(services.uiQueue, services.soundQueue, services.clock, services.soundPlayer),
      sound_(stored.soundPreferences, services.preferences, services.engineQueue, audio_,
             [this](EngineEvent event, double a, double b) { emit(event, a, b); }),
      lastFrameAt_(services.clock.wallNow()),
      preview_(services.clock, services.previewQueue,
               [this](EngineEvent event, double a, double b) {
                   queue_.async([this, event, a, b] { emit(event, a, b); });
               }),
      cameraLog_(services.clock),
      self_(std::make_shared<NativeEngine*>(this)),
      watchdog_(queue_.repeating(kWatchdogInterval, [this] { watchdogTick(); })) {}

NativeEngine::~NativeEngine() {
    // Cancelled on the queue itself, so no tick can be running while the engine goes away.
    queue_.sync([this] {
        watchdog_.reset();
        self_.reset();
        // Stopped on the queue, so that the camera delivers nothing more.
        lifecycle_.dropSession();
    });
    // Encodes still in flight post their reports to the engine queue: let them finish, then
    // deliver what they posted.
    services_.previewQueue.sync([] {});
    // Sound work holds the engine's player: waves render on the sound queue, then play on the
    // UI queue, which reports back to the engine queue.
    services_.soundQueue.sync([] {});
    services_.uiQueue.sync([] {});
    queue_.sync([] {});
}

NativeEngine& NativeEngine::shared() {
    // Never destroyed: the engine queue may still be running work when the process exits.
    static NativeEngine* const engine = new NativeEngine(process_services());
    return *engine;
}

void NativeEngine::setCallback(NativeCallback callback) {
    queue_.async([this, callback] { callback_ = callback; });
}

void NativeEngine::sensitivity(double radius) {
    queue_.async([this, radius] {
        if (!std::isfinite(radius))
            return;
        mouthRadius_ = std::clamp(radius, kMinimumRadius, kMaximumRadius);
        resetDetection();
    });
}

void NativeEngine::quality(bool detail, bool fallback) {
    queue_.async([this, detail, fallback] {
        const bool previous = detail_;
        detail_ = detail;
        fingerFallback_ = fallback;
        services_.preferences.set(kDetailKey, detail);
        services_.preferences.set(kFallbackKey, fallback);
        if (detail_ != previous && lifecycle_.session()) {
            // The camera size follows the detail, so the graph is built anew.
            stopSession();
            lifecycle_.dropSession();
            if (lifecycle_.admitsFrames())
                startSession();
        }
        reportPerformance();
    });
}

void NativeEngine::flush() {
    queue_.sync([this] { review_.interrupt(); });
}

void NativeEngine::setDetectionMode(DetectionMode mode) {
    queue_.sync([this, mode] {
        if (mode == detectionMode_)
            return;
        detectionMode_ = mode;
        services_.preferences.set(kDetectionModeKey, static_cast<std::int64_t>(mode));
        resetDetection();
    });
}

void NativeEngine::setReactionSpeed(ReactionSpeed speed, double customDelay) {
    queue_.sync([this, speed, customDelay] {
        if (speed == reactionSpeed_ && customDelay == customDelay_)
            return;
        reactionSpeed_ = speed;
        customDelay_ = customDelay;
        // The delay is deliberately not stored; the main page pushes it at every launch.
        services_.preferences.set(kReactionSpeedKey, static_cast<std::int64_t>(speed));
        resetDetection();
    });
}

void NativeEngine::logging(bool enabled) {
    queue_.sync([this, enabled] { cameraLog_.setEnabled(enabled); });
}

std::string NativeEngine::detectionSettingsJSON() {
    std::string text;
    queue_.sync([this, &text] { text = detection_settings_json(detectionMode_, reactionSpeed_); });
    return text;
}

std::string NativeEngine::soundJSON() {
    std::string text;
    queue_.sync([this, &text] { text = sound_.soundPreferences().json(); });
    return text;
}

std::string NativeEngine::reviewJSON() {
    std::string text;
    queue_.sync([this, &text] { text = review_.json(services_.clock.wallNow()); });
    return text;
}

void NativeEngine::configureSound(bool enabled, std::int64_t preset, double volume, bool preview) {
    queue_.async([this, enabled, preset, volume, preview] {
        sound_.configureSound(enabled, preset, volume, preview);
    });
}

std::string NativeEngine::cameraName() const {
    std::lock_guard lock(cameraNameLock_);
    return selectedName_;
}

std::string NativeEngine::preview(bool wanted) {
    return preview_.read(wanted, services_.clock.monotonicSeconds());
}

void NativeEngine::emit(EngineEvent event, double a, double b) {
    if (callback_)
        callback_(static_cast<std::int32_t>(event), a, b);
}

void NativeEngine::emitState(EngineState state) {
    emit(EngineEvent::State, static_cast<double>(state));
}

void NativeEngine::resetDetection() {
    gate_ = gate(detectionMode_, mouthRadius_, reactionSpeed_, customDelay_);
    previewFaceRegion_.reset();
    previewFacePoints_.clear();
    // Ends the lease, so no frame drawn with the old settings is served.
    preview_.read(false, services_.clock.monotonicSeconds());
    soundCue_ = {};
    audio_.cancel();
    emit(EngineEvent::HintActive, 0, 0);
    emit(EngineEvent::Tracking, 0, 0);
    emit(EngineEvent::DetectionConfig, static_cast<double>(detectionMode_), gate_.radius);
    review_.interrupt();
}

}  // namespace morvi
