#pragma once

#include <memory>
#include <optional>

#include "camera/camera_backend.h"
#include "scheduling/clock.h"

namespace morvi {

// Whether the engine's capture session should run, and the session itself: detection wanted or
// not, system sleep, a snooze deadline, the selected camera and the stall restarts. Only rules
// and state; the engine starts and stops the camera and reports each change. Engine queue only.
class SessionLifecycle {
  public:
    // The frame gate: frames are looked at only while detection is wanted, the system is awake
    // and no snooze is set.
    bool admitsFrames() const { return wanted_ && !sleeping_ && !snoozeUntil_; }
    // A session may start while detection is wanted and the system is awake.
    bool mayStart() const { return wanted_ && !sleeping_; }
    bool wanted() const { return wanted_; }

    // Detection is wanted from now on, without a snooze.
    void want();
    // Detection is no longer wanted, and a snooze is forgotten.
    void release();
    // Detection is no longer wanted; a snooze stays as it was.
    void giveUp() { wanted_ = false; }
    // Wanted again once `seconds` from `now` have passed. A length that is not a positive
    // number is ignored (false).
    bool snooze(Clock::WallTime now, double seconds);
    // True once, when the snooze deadline has been reached; the snooze is then over.
    bool snoozeEnded(Clock::WallTime now);
    void sleep() { sleeping_ = true; }
    void wake() { sleeping_ = false; }

    // A new choice: the graph is built anew, also for the same camera.
    void select(const CameraDevice& device);
    const std::optional<CameraDevice>& selectedDevice() const { return selectedDevice_; }
    // True when the flags differ from those last seen, which are then remembered.
    bool deviceFlagsChanged(CameraFlags flags);

    // The capture graph, built for the selected camera; null while none is built.
    CaptureSession* session() const { return session_.get(); }
    void adopt(std::unique_ptr<CaptureSession> session) {
        session_ = std::move(session);
        rebuildPending_ = false;
    }
    void dropSession() {
        session_.reset();
        rebuildPending_ = false;
    }
    // The camera went away under the session: it is let go at once, which releases the device,
    // and built anew for the selected camera at the next start, so the camera is found again
    // wherever it comes back.
    void loseSession() {
        session_.reset();
        rebuildPending_ = true;
    }

    // A session for the selected camera (running, or lost and waiting to be rebuilt) that
    // passes the frame gate: a candidate for the stall restart, once the camera is found usable.
    bool mayRestart() const {
        return admitsFrames() && (session_ || rebuildPending_) && selectedDevice_;
    }
    // No frame for too long and no restart for long enough; marks the restart when due.
    bool restartDue(Clock::WallTime now, Clock::WallTime lastFrameAt);

  private:
    friend struct NativeEngineTestAccess;

    bool wanted_ = false;
    bool sleeping_ = false;
    std::optional<Clock::WallTime> snoozeUntil_;
    std::optional<CameraDevice> selectedDevice_;
    std::optional<CameraFlags> lastDeviceFlags_;
    Clock::WallTime lastRestart_{};
    std::unique_ptr<CaptureSession> session_;
    bool rebuildPending_ = false;
};

}  // namespace morvi
