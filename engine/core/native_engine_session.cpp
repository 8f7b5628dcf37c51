// The engine's capture session: camera access, the camera choice, starting and stopping the
// session, snooze, system sleep and wake, and the one-second watchdog.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "camera/camera_log_messages.h"
#include "core/native_engine.h"

namespace morvi {

namespace {

using std::chrono::seconds;

// Frames older than this count as stale: the decision state is cleared every tick.
constexpr seconds kStaleAfter{8};

// begun is emitted as a StartupStage event once startSession finds the camera usable;
// startReturned is passed to startupMark after startRunning comes back.
enum class StartupPhase : int { begun = 1, startReturned = 2 };
constexpr double kStageSessionStart = 1;

// Any thread: hands the call to the engine queue; nothing once the engine has gone.
template <typename Work>
auto onEngineQueue(std::weak_ptr<NativeEngine*> self, SerialQueue& queue, Work work) {
    // Expiry is checked before posting and again on the engine queue, since the engine can go
    // between the two. The arguments are captured by value because the posted job runs after the
    // caller has returned.
    return [self = std::move(self), &queue, work = std::move(work)](auto... args) {
        if (self.expired())
            return;
        queue.async([self, work, args...] {
            if (!self.expired())
                work(args...);
        });
    };
}

// Connected gives 1 and suspended 2, so a connected but suspended camera reports 3 and an absent
// one 0.
double deviceBits(CameraFlags flags) {
    return (flags.connected ? 1 : 0) | (flags.suspended ? 2 : 0);
}

bool usable(CameraFlags flags) {
    return flags.connected && !flags.suspended;
}

}  // namespace

// Because capture_ is set before the UI job is posted, only the first call subscribes to sleep and
// wake. Both notifications are forwarded to the engine queue, so willSleep and didWake run there.
CaptureServices& NativeEngine::capture() {
    if (!capture_) {
        capture_ = &services_.capture();
        // Subscribed from the UI thread, whose loop then delivers the notifications.
        services_.uiQueue.async([&workspace = capture_->workspace,
                                 willSleep = onEngineQueue(self_, queue_, [this] { willSleep(); }),
                                 didWake = onEngineQueue(self_, queue_, [this] { didWake(); })] {
            workspace.observeSleep(willSleep, didWake);
        });
    }
    return *capture_;
}

CameraChoiceFlow& NativeEngine::choice() {
    if (!choice_) {
        // Going through capture() first also sets up the sleep and wake subscription before any
        // choice can start a session.
        CaptureServices& services = capture();
        choice_ = std::make_unique<CameraChoiceFlow>(
            services.camera, services.alerts, services_.preferences, services_.uiQueue, queue_,
            CameraChoiceFlow::Outputs{
                .opened =
                    [this] {
                        // Releasing before stopping means an access answer still pending finds
                        // detection unwanted and does nothing.
                        lifecycle_.release();
                        stopSession();
                        emitState(EngineState::ChoosingCamera);
                    },
                .chosen = [this](const CameraDevice& camera) { cameraChosen(camera); },
                .cancelled = [this] { emitState(EngineState::Stopped); }});
    }
    return *choice_;
}

void NativeEngine::start(bool chooseCamera) {
    queue_.async([this, chooseCamera] {
        CameraChoiceFlow& flow = choice();
        // While a choice is open, a second start is ignored. Otherwise a new choice is asked for
        // when requested or when no camera has been selected yet.
        if (flow.pending())
            return;
        if (chooseCamera || !lifecycle_.selectedDevice())
            flow.choose();
        else
            authorizedStart();
    });
}

void NativeEngine::cameraChosen(const CameraDevice& camera) {
    lifecycle_.select(camera);
    {
        // Only the name is written under cameraNameLock_; the rest of this state lives on the
        // engine queue.
        std::lock_guard lock(cameraNameLock_);
        selectedName_ = camera.localizedName;
    }
    authorizedStart();
}

void NativeEngine::authorizedStart() {
    // Marked wanted first, because the access answer below checks wanted() and is dropped if a
    // pause or stop clears it in between.
    lifecycle_.want();
    emitState(EngineState::Starting);
    CameraBackend& camera = capture().camera;
    const CameraAuthorization status = camera.authorization();
    cameraLog_.diagnostic(startAuthorizationMessage(status));
    switch (status) {
        case CameraAuthorization::Authorized:
            startSession();
            return;
        case CameraAuthorization::Restricted:
        case CameraAuthorization::Denied:
            // giveUp clears wanted but leaves any snooze deadline, so neither the watchdog nor a
            // wake retries; only a new start does.
            lifecycle_.giveUp();
            emitState(EngineState::AccessDenied);
            return;
        case CameraAuthorization::NotDetermined:
            camera.requestAccess(onEngineQueue(self_, queue_, [this](bool granted) {
                // A pause, stop or new choice meanwhile has the last word.
                if (!lifecycle_.wanted())
                    return;
                if (granted) {
                    startSession();
                    return;
                }
                lifecycle_.giveUp();
                emitState(EngineState::AccessDenied);
            }));
            return;
    }
}

void NativeEngine::startSession() {
    if (!lifecycle_.mayStart())
        return;
    const std::optional<CameraDevice>& device = lifecycle_.selectedDevice();
    const CameraFlags flags = device ? capture().camera.flags(device->uniqueID) : CameraFlags{};
    if (!usable(flags)) {
        // Still wanted: a wake, a snooze end or the stall rule tries again.
        emitState(EngineState::CameraUnavailable);
        reportCaptureState();
        return;
    }
    // The start-up time and frame flag restart with every attempt, including those the watchdog
    // makes.
    startupBegan_ = services_.clock.monotonicSeconds();
    startupFrameSeen_ = false;
    emit(EngineEvent::StartupStage, static_cast<double>(StartupPhase::begun), 0);
    emitState(EngineState::Starting);
    // A session whose camera has gone (unplugged, or re-enumerated during a sleep) can never run
    // again: it is built anew for the camera that is back.
    if (CaptureSession* session = lifecycle_.session(); session && session->lost())
        lifecycle_.loseSession();
    // On failure, configureSession has already given up and emitted the failure state, so this
    // returns without emitting more.
    if (!lifecycle_.session() && !configureSession(flags))
        return;

    gate_.reset();
    // Minus infinity sits before every frame time of this run.
    lastProcessed_ = -std::numeric_limits<double>::infinity();
    // Counting from now keeps the watchdog from calling this run stale (8 s) or stalled (12 s)
    // because of the gap before it started.
    lastFrameAt_ = services_.clock.wallNow();
    announcedActive_ = false;
    emit(EngineEvent::Stage, kStageSessionStart);

    CaptureSession& session = *lifecycle_.session();
    session.startRunning();
    startupMark(static_cast<int>(StartupPhase::startReturned));
    const bool running = session.running();
    // A session that failed to run stays adopted and wanted, so the watchdog's stall rule tries it
    // again after 12 s.
    emitState(running ? EngineState::WaitingForFrames : EngineState::StartFailed);
    reportCaptureState();
    cameraLog_.diagnostic(sessionRunningMessage(running));
}

// Builds the capture graph for the selected camera, after reporting the source as 1 for a built-in
// wide-angle camera and 2 for any other. Its callbacks run on the engine queue, with samples
// stamped at arrival. On success the lifecycle adopts the graph; on any failure detection is given
// up and a failure state is emitted.
bool NativeEngine::configureSession(CameraFlags flags) {
    const CameraDevice& device = *lifecycle_.selectedDevice();
    emit(EngineEvent::DeviceSource,
         device.deviceType == CameraDeviceType::BuiltInWideAngle ? 1 : 2);
    cameraLog_.diagnostic(selectedMessage(device, flags));

    CaptureConfiguration configuration = capture().camera.configure(
        device, detail_,
        CaptureDelegate{
            .queue = &queue_,
            .sample =
                [this](const CaptureSample& sample) {
                    captureOutput(sample.frame, services_.clock.monotonicSeconds());
                },
            .dropped = [this] { captureOutputDropped(); },
            .runtimeError =
                [this](const std::optional<CameraError>& error) { runtimeError(error); },
        });

    using Result = CaptureConfiguration::Result;
    // Every other non-configured result ends as CameraUnavailable; only a missing video connection
    // has a state of its own.
    EngineState failure = EngineState::CameraUnavailable;
    switch (configuration.result) {
        case Result::Configured:
            cameraLog_.diagnostic(presetMessage(configuration.preset, detail_, fingerFallback_));
            lifecycle_.adopt(std::move(configuration.session));
            cameraLog_.diagnostic(graphMessage(lifecycle_.session()->graph()));
            return true;
        case Result::InputNotCreated:
            cameraLog_.diagnostic(inputErrorMessage(configuration.inputError));
            break;
        case Result::InputRefused:
        case Result::OutputRefused:
            break;
        case Result::NoVideoConnection:
            cameraLog_.diagnostic(presetMessage(configuration.preset, detail_, fingerFallback_));
            cameraLog_.diagnostic(kMissingVideoConnectionMessage);
            failure = EngineState::NoVideoConnection;
            break;
    }
    lifecycle_.giveUp();
    emitState(failure);
    return false;
}

// Stops delivery and clears what the run produced (sound, preview faces, gate, hint and tracking),
// but leaves both the session and the lifecycle as they are. Callers set the lifecycle and the
// state, and the next start reuses the session unless it was lost.
void NativeEngine::stopSession() {
    audio_.cancel();
    soundCue_ = {};
    preview_.read(false, services_.clock.monotonicSeconds());
    // Once this returns on the engine queue, the session delivers nothing more.
    if (CaptureSession* session = lifecycle_.session())
        session->stopRunning();
    previewFaceRegion_.reset();
    previewFacePoints_.clear();
    gate_.reset();
    emit(EngineEvent::HintActive, 0, 0);
    emit(EngineEvent::Tracking, 0, 0);
    review_.interrupt();
}

void NativeEngine::pause() {
    queue_.async([this] { pauseWith(EngineState::Paused); });
}

void NativeEngine::stop() {
    // stop runs through queue_.sync where pause only posts, so when stop returns the engine queue
    // has already stopped the session.
    queue_.sync([this] { pauseWith(EngineState::Stopped); });
}

void NativeEngine::pauseWith(EngineState closing) {
    // An open camera choice becomes stale; its answer will be ignored.
    if (choice_)
        choice_->invalidate();
    // release also forgets a snooze, so the watchdog does not start the session when the snooze
    // would have ended.
    lifecycle_.release();
    stopSession();
    emitState(closing);
}

void NativeEngine::snooze(double seconds) {
    queue_.async([this, seconds] {
        // A length that is not a positive finite number changes nothing. Otherwise detection stays
        // wanted with a deadline; for example, snooze(300) stops now, and the watchdog starts
        // again at its first tick 300 s or more later.
        if (!lifecycle_.snooze(services_.clock.wallNow(), seconds))
            return;
        stopSession();
        emitState(EngineState::Paused);
    });
}

void NativeEngine::willSleep() {
    lifecycle_.sleep();
    stopSession();
    emitState(EngineState::Sleeping);
}

void NativeEngine::didWake() {
    lifecycle_.wake();
    // A wake during a snooze starts nothing, because admitsFrames stays false until the watchdog
    // sees the snooze end.
    if (lifecycle_.admitsFrames())
        startSession();
}

void NativeEngine::runtimeError(const std::optional<CameraError>& error) {
    // Reported; a session that stops delivering is restarted by the watchdog.
    emit(EngineEvent::RuntimeError, error ? static_cast<double>(error->code) : 0);
    cameraLog_.diagnostic(runtimeErrorMessage(error));
    // A camera that has gone is let go at once, so its device is not held while it is away.
    if (CaptureSession* session = lifecycle_.session(); session && session->lost())
        lifecycle_.loseSession();
}

void NativeEngine::watchdogTick() {
    emit(EngineEvent::QueueTick);
    reportPerformance();

    const Clock::WallTime now = services_.clock.wallNow();
    if (now - lastFrameAt_ > kStaleAfter) {
        // Repeats every tick while no frame arrives, also while detection is off.
        const double uptime = services_.clock.monotonicSeconds();
        gate_.update(std::nullopt, uptime, std::nullopt);
        emit(EngineEvent::HintActive, 0, 0);
        emit(EngineEvent::Tracking, 1, 3);
        review_.interrupt();
        soundCue_.update(false, false, uptime);
    }

    if (lifecycle_.wanted())
        reportCaptureState();

    // A snooze that ends while detection is given up or the system sleeps is cleared without a
    // start.
    if (lifecycle_.snoozeEnded(now) && lifecycle_.admitsFrames())
        startSession();

    // mayRestart goes first because it guarantees a selected device for the dereference below, and
    // restartDue goes last because it records the restart. With ticks a second apart and no frame
    // since second 0, the restart comes at 13 (13 > 12), given none in the last 15 s. startSession
    // then resets lastFrameAt_ to 13, so the next restart comes at 29, once 16 s exceed the
    // spacing.
    if (lifecycle_.mayRestart() &&
        usable(capture().camera.flags(lifecycle_.selectedDevice()->uniqueID)) &&
        lifecycle_.restartDue(now, lastFrameAt_)) {
        emit(EngineEvent::Restart);
        stopSession();
        startSession();
    }
}

void NativeEngine::reportPerformance() {
    // CPU use is the user plus system time gained since the previous report, divided by the
    // monotonic time between the two reports. For example, 0.25 s gained over 1 s gives 25. The
    // first call only sets the baseline, and equal times are skipped so there is no division by
    // zero.
    const double t = services_.clock.monotonicSeconds();
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        const double cpu =
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1'000'000 +
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
        if (lastCPU_ && lastCPU_->first < t) {
            const double percent = (cpu - lastCPU_->second) / (t - lastCPU_->first) * 100;
            // Linux reports the peak resident size in KiB.
            emit(EngineEvent::Cpu, std::max(percent, 0.0),
                 static_cast<double>(usage.ru_maxrss) / 1024);
        }
        // The baseline moves on with each successful read, even when nothing was emitted.
        lastCPU_ = {t, cpu};
    }
    const SoundPreferences& sound = sound_.soundPreferences();
    emit(EngineEvent::Sound, sound.enabled ? 1 : 0, sound.volume);
    // The second value carries detail as 1 and finger fallback as 2.
    emit(EngineEvent::Thermal, capture().workspace.thermalState(),
         (detail_ ? 1 : 0) | (fingerFallback_ ? 2 : 0));
}

void NativeEngine::reportCaptureState() {
    // -1 stands for no session; otherwise enabled gives 1 and active 2.
    double connection = -1;
    if (const CaptureSession* session = lifecycle_.session()) {
        const ConnectionFlags flags = session->connection();
        connection = (flags.enabled ? 1 : 0) | (flags.active ? 2 : 0);
    }
    emit(EngineEvent::ConnectionFlags, connection);
    if (const std::optional<CameraDevice>& device = lifecycle_.selectedDevice()) {
        const CameraFlags flags = capture().camera.flags(device->uniqueID);
        emit(EngineEvent::DeviceFlags, deviceBits(flags));
        // The device flags are emitted on every call but logged only when they change, so a report
        // each tick does not repeat the log line.
        if (lifecycle_.deviceFlagsChanged(flags))
            cameraLog_.diagnostic(deviceMessage(flags));
    }
    emit(EngineEvent::Interrupted, -1, 0);
}

}  // namespace morvi
