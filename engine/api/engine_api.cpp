// Detection control and the engine callback.

#include "api/c_barrier.h"
#include "api/c_string.h"
#include "core/native_engine.h"
#include "morvi_native.h"

using morvi::c_barrier;
using morvi::NativeEngine;

extern "C" {

// The callback is captured by reference, and every entry point here runs its work inside c_barrier
// under its own function name.
void morvi_native_register(NativeCallback callback) {
    c_barrier(__func__, [&] { NativeEngine::shared().setCallback(callback); });
}

void morvi_native_start(void) {
    c_barrier(__func__, [] { NativeEngine::shared().start(false); });
}

// The same start as morvi_native_start, differing only in passing true instead of false.
void morvi_native_choose_camera(void) {
    c_barrier(__func__, [] { NativeEngine::shared().start(true); });
}

void morvi_native_pause(void) {
    c_barrier(__func__, [] { NativeEngine::shared().pause(); });
}

void morvi_native_stop(void) {
    c_barrier(__func__, [] { NativeEngine::shared().stop(); });
}

void morvi_native_snooze(double seconds) {
    c_barrier(__func__, [&] { NativeEngine::shared().snooze(seconds); });
}

void morvi_native_flush(void) {
    c_barrier(__func__, [] { NativeEngine::shared().flush(); });
}

// c_barrier's second argument is the value given back when the answer cannot be had, here nullptr
// instead of a copied name.
char* morvi_native_camera_name(void) {
    return c_barrier(__func__, nullptr,
                     [] { return morvi::copy_to_c_string(NativeEngine::shared().cameraName()); });
}

}  // extern "C"
