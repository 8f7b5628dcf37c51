#pragma once

#include "camera/alerts.h"
#include "camera/camera_backend.h"
#include "desktop/workspace.h"

namespace morvi {

struct CaptureServices {
    CameraBackend& camera;
    Alerts& alerts;
    Workspace& workspace;
};

// The real camera, alerts and desktop of this process. Built by the first caller, thread-safely,
// and never torn down. Building them opens no device and connects to no bus.
CaptureServices& process_capture_services();

}  // namespace morvi
