#pragma once

#include <functional>

#include "camera/scripted_alerts.h"
#include "camera/scripted_camera_backend.h"
#include "desktop/fake_workspace.h"
#include "desktop/process_capture.h"

namespace morvi::test {

// A scripted camera, scripted alerts and a fake desktop in place of the process's own, so that
// an engine under test opens no device, shows no window and reads neither sysfs nor the system
// bus. It must outlive the engine it serves.
struct FakeCapture {
    FakeCapture() = default;
    // The services refer to the members, so a copy would drive the original's fakes.
    FakeCapture(const FakeCapture&) = delete;
    FakeCapture& operator=(const FakeCapture&) = delete;

    // For EngineServices::capture.
    std::function<CaptureServices&()> provider() {
        return [this]() -> CaptureServices& { return services; };
    }

    ScriptedCameraBackend backend;
    ScriptedAlerts alerts;
    FakeWorkspace workspace;
    CaptureServices services{backend, alerts, workspace};
};

}  // namespace morvi::test
