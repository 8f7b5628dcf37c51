#pragma once

#include <cstdint>

#include "camera/camera_backend.h"
#include "desktop/workspace.h"
#include "scheduling/serial_queue.h"

namespace morvi {

struct CameraAccess {
    // 0 not determined, 1 authorized, 2 restricted or denied. On the caller's thread.
    static std::int32_t authorization(CameraBackend& backend);
    static std::int32_t authorization(CameraAuthorization status);
    // Posts the opening of the camera privacy settings to the UI queue and returns.
    static void openSettings(Workspace& workspace, SerialQueue& uiQueue);
};

}  // namespace morvi
