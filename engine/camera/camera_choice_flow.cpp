/*
 * Runs one camera choice across two queues. choose, on the engine queue, lists the connected
 * cameras and the remembered choice, then hands them to the UI thread. There, ask either takes the
 * single usable camera or shows the alert. The answer goes back to the engine queue, where answer
 * re-checks it and reports chosen or cancelled. Each choose raises a generation that every later
 * step carries, so answers to an older choose, or arriving after invalidate, are dropped. Queued
 * work reaches the shared State only through weak pointers, so work that runs after the flow is
 * gone does nothing.
 */
#include "camera/camera_choice_flow.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_choice.h"

namespace morvi {

struct CameraChoiceFlow::State : std::enable_shared_from_this<State> {
    State(CameraBackend& backend, Alerts& alerts, Preferences& preferences, SerialQueue& uiQueue,
          SerialQueue& engineQueue, Outputs outputs)
        : backend{backend},
          alerts{alerts},
          preferences{preferences},
          uiQueue{uiQueue},
          engineQueue{engineQueue},
          outputs{std::move(outputs)} {}

    // UI thread.
    void ask(const std::vector<CameraDevice>& listed, const std::optional<std::string>& remembered,
             std::uint64_t generation);
    // Any thread: hands the answer to the engine queue.
    void post(std::optional<CameraDevice> camera, std::uint64_t generation);
    // Engine queue.
    void answer(const std::optional<CameraDevice>& camera, std::uint64_t generation);

    CameraBackend& backend;
    Alerts& alerts;
    Preferences& preferences;
    SerialQueue& uiQueue;
    SerialQueue& engineQueue;
    const Outputs outputs;

    // Engine queue only.
    std::uint64_t generation = 0;
    // True from choose until the matching answer arrives or invalidate is called.
    bool pending = false;
};

void CameraChoiceFlow::State::ask(const std::vector<CameraDevice>& listed,
                                  const std::optional<std::string>& remembered,
                                  std::uint64_t generation) {
    std::vector<std::string> ids;
    std::set<std::string> available;
    for (const CameraDevice& camera : listed) {
        ids.push_back(camera.uniqueID);
        if (usable(camera))
            available.insert(camera.uniqueID);
    }
    if (CameraChoice::automaticID(ids, available, remembered)) {
        // Only ever the one listed camera.
        post(listed.front(), generation);
        return;
    }
    CameraChoiceAlert alert = cameraChoiceAlert(listed, remembered, alerts.language());
    alerts.chooseCamera(
        alert, [weak = weak_from_this(), alert, listed, generation](CameraChoiceAnswer answer) {
            const auto state = weak.lock();
            if (!state)
                return;
            const auto index = chosenIndex(alert, answer);
            // A refused answer is still posted as no camera, so that answer clears pending and
            // reports cancelled.
            state->post(index ? std::optional{listed[*index]} : std::nullopt, generation);
        });
}

void CameraChoiceFlow::State::post(std::optional<CameraDevice> camera, std::uint64_t generation) {
    engineQueue.async([weak = weak_from_this(), camera = std::move(camera), generation] {
        if (const auto state = weak.lock())
            state->answer(camera, generation);
    });
}

void CameraChoiceFlow::State::answer(const std::optional<CameraDevice>& camera,
                                     std::uint64_t answered) {
    // For example, choose raises the generation to 3 and invalidate then raises it to 4. An answer
    // carrying 3 is dropped, with neither chosen nor cancelled reported.
    if (answered != generation)
        return;
    pending = false;
    if (camera) {
        // The camera's flags are read afresh, so a camera unplugged or suspended while the alert
        // was open ends in cancelled. Only a usable camera is remembered and reported.
        const CameraFlags flags = backend.flags(camera->uniqueID);
        if (flags.connected && !flags.suspended) {
            preferences.set(kCameraKey, camera->uniqueID);
            outputs.chosen(*camera);
            return;
        }
    }
    outputs.cancelled();
}

CameraChoiceFlow::CameraChoiceFlow(CameraBackend& backend, Alerts& alerts, Preferences& preferences,
                                   SerialQueue& uiQueue, SerialQueue& engineQueue, Outputs outputs)
    : state_{std::make_shared<State>(backend, alerts, preferences, uiQueue, engineQueue,
                                     std::move(outputs))} {}

bool CameraChoiceFlow::pending() const {
    return state_->pending;
}

void CameraChoiceFlow::choose() {
    state_->pending = true;
    const std::uint64_t generation = ++state_->generation;
    // opened is reported directly on the calling thread, before discovery and before anything is
    // queued.
    state_->outputs.opened();

    std::vector<CameraDevice> listed = state_->backend.devices();
    // Disconnected cameras are left out of the choice, while suspended ones stay and are shown
    // disabled.
    std::erase_if(listed, [](const CameraDevice& camera) { return !camera.connected; });
    std::optional<std::string> remembered = state_->preferences.getString(kCameraKey);
    // A choice remembered under the camera's older identifier still means that camera.
    for (const CameraDevice& camera : listed) {
        // A camera whose non-empty former ID equals the remembered value replaces it with its
        // current ID, so automaticID and the alert compare current IDs.
        if (remembered && !camera.formerID.empty() && camera.formerID == *remembered)
            remembered = camera.uniqueID;
    }
    state_->uiQueue.async([weak = std::weak_ptr{state_}, listed = std::move(listed),
                           remembered = std::move(remembered), generation] {
        if (const auto state = weak.lock())
            state->ask(listed, remembered, generation);
    });
}

void CameraChoiceFlow::invalidate() {
    // Raising the generation without a new choose makes any answer in flight fail the check in
    // answer.
    ++state_->generation;
    state_->pending = false;
}

}  // namespace morvi
