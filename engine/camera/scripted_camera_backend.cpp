/*
 * Implements the test-driven camera backend around one State that every backend call and every
 * ScriptedSession locks with the same mutex. configure hands out sessions that share that State. A
 * session that starts creates a SampleMailbox and records it in State as the running one. deliver,
 * drop and runtimeError reach the delegate only through that mailbox, and only while State still
 * marks it running. Each engine step appends to the journal, so a test can check the order of
 * configure, start, stop and release.
 */
#include "camera/scripted_camera_backend.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>

#include "camera/sample_mailbox.h"

namespace morvi {

struct ScriptedCameraBackend::State {
    mutable std::mutex mutex;
    std::vector<CameraDevice> devices;
    CameraAuthorization authorization = CameraAuthorization::Authorized;
    std::vector<std::function<void(bool)>> accessRequests;
    // Per camera, the result every configure returns in place of Configured; the stored error is
    // used only when that result is InputNotCreated.
    std::map<std::string, std::pair<CaptureConfiguration::Result, CameraError>> failures;
    // Presets taken besides Medium; configure picks the first of Hd1280x720 (only when detail is
    // asked) and Vga640x480 that this set holds.
    std::set<CapturePreset> accepted{CapturePreset::Hd1280x720, CapturePreset::Vga640x480};
    bool startsRunning = true;
    std::vector<std::string> journal;
    // The mailbox of the running session and whether it still runs.
    std::shared_ptr<SampleMailbox> mailbox;
    bool running = false;
};

namespace {

using State = ScriptedCameraBackend::State;

// Only the session whose mailbox State holds is running. A later start of another session takes
// delivery over, and the older session then reports not running.
class ScriptedSession final : public CaptureSession {
  public:
    ScriptedSession(std::shared_ptr<State> state, CaptureDelegate delegate)
        : state_{std::move(state)}, delegate_{std::move(delegate)} {}

    // Stopping first puts any "stop" entry before "release".
    ~ScriptedSession() override {
        stopRunning();
        std::lock_guard lock{state_->mutex};
        state_->journal.push_back("release");
    }

    // A fixed graph whose format list holds YUYV alone.
    CaptureGraph graph() const override { return {1, 1, 1, {V4L2_PIX_FMT_YUYV}}; }
    ConnectionFlags connection() const override { return {true, running()}; }
    // A scripted camera that vanishes comes back to the same session; losing one is shown with
    // the simulated V4L2 camera.
    bool lost() override { return false; }

    // "start" is journaled even when the session already runs or will not run.
    void startRunning() override {
        std::lock_guard lock{state_->mutex};
        state_->journal.push_back("start");
        if (runningLocked())
            return;
        // A run that a runtime error ended is wound up first.
        windUpLocked();
        // With starting disabled the session stays unstarted: no mailbox, running() false, and a
        // later stop journals nothing.
        if (!state_->startsRunning)
            return;
        started_ = true;
        mailbox_ = SampleMailbox::create(delegate_);
        state_->mailbox = mailbox_;
        state_->running = true;
    }

    void stopRunning() override {
        std::lock_guard lock{state_->mutex};
        if (started_)
            state_->journal.push_back("stop");
        windUpLocked();
    }

    bool running() const override {
        std::lock_guard lock{state_->mutex};
        return runningLocked();
    }

  private:
    // Running needs all three: this session started, its mailbox is still State's, and no runtime
    // error cleared State's running flag.
    bool runningLocked() const {
        return started_ && state_->mailbox == mailbox_ && state_->running;
    }

    // Always closes this session's own mailbox, but clears State only when State still points at
    // it. Winding up a superseded session therefore leaves a newer session running.
    void windUpLocked() {
        if (!started_)
            return;
        started_ = false;
        mailbox_->close();
        if (state_->mailbox == mailbox_) {
            state_->mailbox.reset();
            state_->running = false;
        }
        mailbox_.reset();
    }

    const std::shared_ptr<State> state_;
    const CaptureDelegate delegate_;
    std::shared_ptr<SampleMailbox> mailbox_;
    bool started_ = false;
};

// First device with that uniqueID; end() when there is none.
std::vector<CameraDevice>::iterator find(std::vector<CameraDevice>& devices,
                                         const std::string& uniqueID) {
    return std::find_if(devices.begin(), devices.end(),
                        [&](const CameraDevice& device) { return device.uniqueID == uniqueID; });
}

}  // namespace

ScriptedCameraBackend::ScriptedCameraBackend() : state_{std::make_shared<State>()} {}

std::vector<CameraDevice> ScriptedCameraBackend::devices() {
    std::lock_guard lock{state_->mutex};
    return state_->devices;
}

// An unknown camera gets default-constructed flags.
CameraFlags ScriptedCameraBackend::flags(const std::string& uniqueID) {
    std::lock_guard lock{state_->mutex};
    const auto device = find(state_->devices, uniqueID);
    if (device == state_->devices.end())
        return {};
    return {device->connected, device->suspended};
}

CameraAuthorization ScriptedCameraBackend::authorization() {
    std::lock_guard lock{state_->mutex};
    return state_->authorization;
}

void ScriptedCameraBackend::requestAccess(std::function<void(bool granted)> answer) {
    std::lock_guard lock{state_->mutex};
    state_->accessRequests.push_back(std::move(answer));
}

// An unknown or disconnected camera fails with ENODEV before any scripted failure is looked at,
// and gets no preset and no session.
CaptureConfiguration ScriptedCameraBackend::configure(const CameraDevice& device, bool detail,
                                                      CaptureDelegate delegate) {
    using Result = CaptureConfiguration::Result;
    std::lock_guard lock{state_->mutex};
    CaptureConfiguration configuration;
    const auto known = find(state_->devices, device.uniqueID);
    if (known == state_->devices.end() || !known->connected) {
        configuration.result = Result::InputNotCreated;
        configuration.inputError = {ENODEV, "posix"};
        state_->journal.push_back("configure " + device.uniqueID + " failed");
        return configuration;
    }

    // Example: detail false with the default set skips Hd and takes Vga640x480. With detail true
    // and only Vga accepted, Vga is taken; an empty set leaves Medium.
    CapturePreset preset = CapturePreset::Medium;
    for (const CapturePreset candidate : {CapturePreset::Hd1280x720, CapturePreset::Vga640x480}) {
        if ((detail || candidate != CapturePreset::Hd1280x720) &&
            state_->accepted.contains(candidate)) {
            preset = candidate;
            break;
        }
    }
    const auto failure = state_->failures.find(device.uniqueID);
    configuration.result =
        failure == state_->failures.end() ? Result::Configured : failure->second.first;
    if (configuration.result == Result::InputNotCreated)
        configuration.inputError = failure->second.second;
    // The preset is also reported for NoVideoConnection, although the journal records that case as
    // "failed".
    if (configuration.result == Result::Configured ||
        configuration.result == Result::NoVideoConnection)
        configuration.preset = presetIdentifier(preset);
    state_->journal.push_back(
        "configure " + device.uniqueID + " " +
        (configuration.result == Result::Configured ? configuration.preset : "failed"));
    // The delegate moves into a session only when configuration succeeded; otherwise it is dropped
    // here.
    if (configuration.result == Result::Configured)
        configuration.session = std::make_unique<ScriptedSession>(state_, std::move(delegate));
    return configuration;
}

// No check for an existing uniqueID; lookups by id then see only the first such entry.
void ScriptedCameraBackend::addDevice(CameraDevice device) {
    std::lock_guard lock{state_->mutex};
    state_->devices.push_back(std::move(device));
}

// Removes the first match only; an unknown id is ignored. Sessions already handed out keep their
// shared State.
void ScriptedCameraBackend::removeDevice(const std::string& uniqueID) {
    std::lock_guard lock{state_->mutex};
    const auto device = find(state_->devices, uniqueID);
    if (device != state_->devices.end())
        state_->devices.erase(device);
}

void ScriptedCameraBackend::setSuspended(const std::string& uniqueID, bool suspended) {
    std::lock_guard lock{state_->mutex};
    const auto device = find(state_->devices, uniqueID);
    if (device != state_->devices.end())
        device->suspended = suspended;
}

void ScriptedCameraBackend::setAuthorization(CameraAuthorization authorization) {
    std::lock_guard lock{state_->mutex};
    state_->authorization = authorization;
}

// Takes the pending requests out under the lock and calls them after releasing it. A callback may
// therefore call into the backend without deadlocking, and requests it makes wait for the next
// answerAccess.
void ScriptedCameraBackend::answerAccess(bool granted) {
    std::vector<std::function<void(bool)>> requests;
    {
        std::lock_guard lock{state_->mutex};
        requests.swap(state_->accessRequests);
    }
    for (auto& answer : requests)
        answer(granted);
}

void ScriptedCameraBackend::failConfiguration(const std::string& uniqueID,
                                              CaptureConfiguration::Result result,
                                              CameraError inputError) {
    std::lock_guard lock{state_->mutex};
    // Configured clears the scripted failure instead of storing it.
    if (result == CaptureConfiguration::Result::Configured)
        state_->failures.erase(uniqueID);
    else
        state_->failures[uniqueID] = {result, std::move(inputError)};
}

void ScriptedCameraBackend::setAcceptedPresets(std::set<CapturePreset> presets) {
    std::lock_guard lock{state_->mutex};
    state_->accepted = std::move(presets);
}

void ScriptedCameraBackend::setStartsRunning(bool startsRunning) {
    std::lock_guard lock{state_->mutex};
    state_->startsRunning = startsRunning;
}

// A frame is discarded when no session runs, including after runtimeError and before the session
// is restarted.
void ScriptedCameraBackend::deliver(BgraFrame frame) {
    std::lock_guard lock{state_->mutex};
    if (state_->mailbox && state_->running)
        state_->mailbox->put({std::move(frame)});
}

void ScriptedCameraBackend::drop() {
    std::lock_guard lock{state_->mutex};
    if (state_->mailbox && state_->running)
        state_->mailbox->drop();
}

// Clears running but leaves the mailbox in State, so the session's running() turns false and its
// next start or stop winds it up. A second call finds nothing running and does nothing.
void ScriptedCameraBackend::runtimeError(std::optional<CameraError> error) {
    std::lock_guard lock{state_->mutex};
    if (!state_->mailbox || !state_->running)
        return;
    state_->running = false;
    state_->mailbox->fail(std::move(error));
}

std::vector<std::string> ScriptedCameraBackend::journal() const {
    std::lock_guard lock{state_->mutex};
    return state_->journal;
}

std::size_t ScriptedCameraBackend::pendingAccessRequests() const {
    std::lock_guard lock{state_->mutex};
    return state_->accessRequests.size();
}

// Reflects State only, so it stays true while any one session runs, whichever that is.
bool ScriptedCameraBackend::running() const {
    std::lock_guard lock{state_->mutex};
    return state_->running;
}

}  // namespace morvi
