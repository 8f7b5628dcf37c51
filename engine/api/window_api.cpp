// Window-level services on the UI thread, camera permission and whether a camera is there.

#include "api/c_barrier.h"
#include "base/capture_policy.h"
#include "core/process_services.h"
#include "desktop/background_notice.h"
#include "desktop/camera_access.h"
#include "desktop/capture_windows.h"
#include "desktop/process_capture.h"
#include "morvi_native.h"

using morvi::c_barrier;
using morvi::CapturePolicy;

extern "C" {

int32_t morvi_capture_allowed(void) {
    return c_barrier(__func__, 0, [] {
        bool allowed = false;
        morvi::process_services().uiQueue.sync([&allowed] { allowed = CapturePolicy::allowed; });
        return allowed ? 1 : 0;
    });
}

void morvi_capture_set_allowed(int32_t allowed) {
    c_barrier(__func__, [&] {
        morvi::process_services().uiQueue.sync(
            [allowed] { morvi::setCaptureAllowed(allowed != 0); });
    });
}

// Not determined (0) when the answer cannot be had.
int32_t morvi_camera_authorization(void) {
    return c_barrier(__func__, 0, [] {
        return morvi::CameraAccess::authorization(morvi::process_capture_services().camera);
    });
}

// Present (1) when the answer cannot be had: only a camera known to be missing is told so.
int32_t morvi_camera_present(void) {
    return c_barrier(__func__, 1, [] {
        return morvi::process_capture_services().camera.devices().empty() ? 0 : 1;
    });
}

void morvi_open_camera_settings(void) {
    c_barrier(__func__, [] {
        morvi::CameraAccess::openSettings(morvi::process_capture_services().workspace,
                                          morvi::process_services().uiQueue);
    });
}

void morvi_background_notice(void) {
    c_barrier(__func__, [] {
        morvi::process_services().uiQueue.async([] {
            morvi::showBackgroundNotice(morvi::process_services().preferences,
                                        morvi::process_capture_services().alerts);
        });
    });
}

}  // extern "C"
