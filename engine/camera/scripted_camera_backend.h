#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_backend.h"

namespace morvi {

class SampleMailbox;

// Cameras for tests, driven by the test: they appear, vanish, are suspended, refuse access or
// configuration, start running or not, deliver chosen pictures, drop
// pictures, fail while running, or simply stop delivering. What reaches the delegate goes
// through the same newest-only mailbox as with a real camera. Any thread.
class ScriptedCameraBackend final : public CameraBackend {
  public:
    ScriptedCameraBackend();

    std::vector<CameraDevice> devices() override;
    CameraFlags flags(const std::string& uniqueID) override;
    CameraAuthorization authorization() override;
    // Kept until `answerAccess`.
    void requestAccess(std::function<void(bool granted)> answer) override;
    CaptureConfiguration configure(const CameraDevice& device, bool detail,
                                   CaptureDelegate delegate) override;

    // The script. A camera added appears last in discovery order.
    void addDevice(CameraDevice device);
    void removeDevice(const std::string& uniqueID);
    void setSuspended(const std::string& uniqueID, bool suspended);
    void setAuthorization(CameraAuthorization authorization);
    // Answers every access request made so far, on the caller's thread.
    void answerAccess(bool granted);
    // Every later configuration of the camera ends this way; Configured clears it.
    void failConfiguration(const std::string& uniqueID, CaptureConfiguration::Result result,
                           CameraError inputError = {});
    // The sizes the cameras take besides the medium one, which they always take. All by default.
    void setAcceptedPresets(std::set<CapturePreset> presets);
    // Whether a session runs once started. True by default.
    void setStartsRunning(bool startsRunning);

    // To the running session; nothing when none runs.
    void deliver(BgraFrame frame);
    void drop();
    // The running session stops running and reports the error.
    void runtimeError(std::optional<CameraError> error);

    // What the engine did: "configure <id> <preset>", "start", "stop", "release".
    std::vector<std::string> journal() const;
    std::size_t pendingAccessRequests() const;
    bool running() const;

    // Shared with the sessions, which may outlive a test's interest in them.
    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace morvi
