// Detection control and the engine callback.

#include "api/c_string.h"
#include "core/native_engine.h"
#include "morvi_native.h"

using morvi::NativeEngine;

extern "C" {

void morvi_native_register(NativeCallback callback) {
    NativeEngine::shared().setCallback(callback);
}

void morvi_native_start(void) {
    NativeEngine::shared().start(false);
}

void morvi_native_choose_camera(void) {
    NativeEngine::shared().start(true);
}

void morvi_native_pause(void) {
    NativeEngine::shared().pause();
}

void morvi_native_stop(void) {
    NativeEngine::shared().stop();
}

void morvi_native_snooze(double seconds) {
    NativeEngine::shared().snooze(seconds);
}

void morvi_native_flush(void) {
    NativeEngine::shared().flush();
}

char* morvi_native_camera_name(void) {
    return morvi::copy_to_c_string(NativeEngine::shared().cameraName());
}

}  // extern "C"
