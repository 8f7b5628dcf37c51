#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "camera/alerts.h"
#include "camera/camera_backend.h"
#include "preferences/preferences.h"
#include "scheduling/serial_queue.h"

namespace morvi {

// Settles which camera detection uses: it starts on the engine queue, takes the only usable
// camera or asks the user on the UI thread, and finishes on the engine queue. Neither side waits
// for the other; a generation number tells whether an answer still counts. The chosen camera is
// remembered under kCameraKey.
//
// Backend, alerts, preferences and both queues outlive the flow. Work it has posted and that
// runs after it is gone does nothing.
class CameraChoiceFlow {
  public:
    // All run on the engine queue.
    struct Outputs {
        // A choice has just opened: detection stops and reports that a camera is being chosen.
        std::function<void()> opened;
        // The camera chosen, still usable and already remembered: it becomes the selected one
        // and detection starts.
        std::function<void(const CameraDevice& camera)> chosen;
        // The choice ended without a usable camera.
        std::function<void()> cancelled;
    };

    CameraChoiceFlow(CameraBackend& backend, Alerts& alerts, Preferences& preferences,
                     SerialQueue& uiQueue, SerialQueue& engineQueue, Outputs outputs);

    // Engine queue only, like everything below.
    // Whether a choice is open; while it is, a start must not open another.
    bool pending() const;
    // Opens a choice under a new generation.
    void choose();
    // A pause or stop: the open choice becomes stale and its answer will be ignored.
    void invalidate();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace morvi
