#include "desktop/process_capture.h"

#include "camera/gtk_alerts.h"
#include "camera/linux_device_operations.h"
#include "camera/v4l2_camera_backend.h"
#include "desktop/linux_workspace.h"

namespace morvi {

namespace {

struct ProcessCapture {
    V4l2CameraBackend camera{std::make_shared<LinuxDeviceOperations>()};
    GtkAlerts alerts;
    LinuxWorkspace workspace;
    CaptureServices services{camera, alerts, workspace};
};

}  // namespace

CaptureServices& process_capture_services() {
    // Never destroyed: a capture thread or a sleep notification may still run while the process
    // exits.
    static ProcessCapture* const capture = new ProcessCapture();
    return capture->services;
}

}  // namespace morvi
