// Window-level services on the UI thread, and camera permission.

#include "core/capture_policy.h"
#include "core/process_services.h"
#include "morvi_native.h"

using morvi::CapturePolicy;

extern "C" {

int32_t morvi_capture_allowed(void) {
    bool allowed = false;
    morvi::process_services().uiQueue.sync([&allowed] { allowed = CapturePolicy::allowed; });
    return allowed ? 1 : 0;
}

// Handing the policy to every open window arrives with the windows; the flag is what they and the
// cue panel read.
void morvi_capture_set_allowed(int32_t allowed) {
    morvi::process_services().uiQueue.sync([allowed] { CapturePolicy::allowed = allowed != 0; });
}

// Camera permission is settled by the camera backend; until it exists nothing is determined.
int32_t morvi_camera_authorization(void) {
    return 0;
}

// Both open windows of their own (the privacy settings, a one-time alert); they arrive with the
// desktop services and change nothing until then.
void morvi_open_camera_settings(void) {}
void morvi_background_notice(void) {}

}  // extern "C"
