// The process's camera, alerts and desktop in the test build of the engine: one USB 2 webcam,
// simulated, that films what the test names in the file $MORVI_SIMULATED_CAMERA_SCENE; the
// delivery log lies beside it with ".delivered" appended to its name. Alerts and the desktop are
// the real ones.
#include <cstdlib>
#include <memory>

#include "camera/gtk_alerts.h"
#include "camera/v4l2_camera_backend.h"
#include "desktop/linux_workspace.h"
#include "desktop/process_capture.h"
#include "support/simulated_app/scene_director.h"

namespace morvi {

namespace {

constexpr int kUsbPort = 1;

std::filesystem::path control_file() {
    const char* named = std::getenv("MORVI_SIMULATED_CAMERA_SCENE");
    return named != nullptr ? std::filesystem::path(named) : std::filesystem::path();
}

std::shared_ptr<test::SceneDirector> one_webcam() {
    auto cameras = std::make_shared<test::SimulatedCameras>();
    const int camera = cameras->plug(test::SimulatedCameraProfile::usb2(), kUsbPort);
    const std::filesystem::path control = control_file();
    std::filesystem::path log;
    if (!control.empty()) {
        log = control;
        log += ".delivered";
    }
    return std::make_shared<test::SceneDirector>(std::move(cameras), camera, control, log);
}

struct SimulatedProcessCapture {
    V4l2CameraBackend camera{one_webcam()};
    GtkAlerts alerts;
    LinuxWorkspace workspace;
    CaptureServices services{camera, alerts, workspace};
};

}  // namespace

CaptureServices& process_capture_services() {
    // Never destroyed, as the real one: a capture thread may still run while the process exits.
    static SimulatedProcessCapture* const capture = new SimulatedProcessCapture();
    return capture->services;
}

}  // namespace morvi
