/*
 * Turns camera authorization into integer codes and posts the privacy-settings request to the UI
 * queue.
 */
#include "desktop/camera_access.h"

namespace morvi {

std::int32_t CameraAccess::authorization(CameraBackend& backend) {
    return authorization(backend.authorization());
}

std::int32_t CameraAccess::authorization(CameraAuthorization status) {
    switch (status) {
        case CameraAuthorization::Authorized:
            return 1;
        case CameraAuthorization::Restricted:
        case CameraAuthorization::Denied:
            return 2;
        // NotDetermined leaves the switch, so it reaches the final return of 0, as does any value
        // outside the listed ones.
        case CameraAuthorization::NotDetermined:
            break;
    }
    return 0;
}

void CameraAccess::openSettings(Workspace& workspace, SerialQueue& uiQueue) {
    // The workspace is captured by reference, so it must outlive the queued task.
    uiQueue.async([&workspace] { workspace.openCameraPrivacySettings(); });
}

}  // namespace morvi
