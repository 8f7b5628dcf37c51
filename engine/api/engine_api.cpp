// Detection control and the engine callback.

#include "api/c_string.h"
#include "core/native_engine.h"
#include "morvi_native.h"

using morvi::NativeEngine;

extern "C" {

void morvi_native_register(NativeCallback callback) {
    NativeEngine::shared().setCallback(callback);
}

// Starting needs the camera choice and the capture session; until they exist a start request
// changes nothing.
void morvi_native_start(void) {}
void morvi_native_choose_camera(void) {}

void morvi_native_pause(void) {
    NativeEngine::shared().pause();
}

void morvi_native_stop(void) {
    NativeEngine::shared().stop();
}

// Without a capture session to resume, a snooze ends detection exactly like a pause; the
// deadline matters once sessions resume on their own.
void morvi_native_snooze(double /*seconds*/) {
    NativeEngine::shared().pause();
}

void morvi_native_flush(void) {
    NativeEngine::shared().flush();
}

char* morvi_native_camera_name(void) {
    return morvi::copy_to_c_string(NativeEngine::shared().cameraName());
}

}  // extern "C"
