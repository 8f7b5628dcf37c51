// Review statistics, sound settings and preview frames.

#include "api/c_barrier.h"
#include "api/c_string.h"
#include "core/native_engine.h"
#include "morvi_native.h"

using morvi::c_barrier;
using morvi::NativeEngine;

extern "C" {

char* morvi_native_review(void) {
    return c_barrier(__func__, nullptr,
                     [] { return morvi::copy_to_c_string(NativeEngine::shared().reviewJSON()); });
}

char* morvi_native_sound_settings(void) {
    return c_barrier(__func__, nullptr,
                     [] { return morvi::copy_to_c_string(NativeEngine::shared().soundJSON()); });
}

void morvi_native_sound(int32_t enabled, int32_t preset, double volume, int32_t preview) {
    c_barrier(__func__, [&] {
        NativeEngine::shared().configureSound(enabled != 0, preset, volume, preview != 0);
    });
}

// Answers on the caller's thread while the engine queue is busy: only the mailbox's lock is
// taken.
char* morvi_native_preview(int32_t wanted) {
    return c_barrier(__func__, nullptr, [&] {
        return morvi::copy_to_c_string(NativeEngine::shared().preview(wanted != 0));
    });
}

}  // extern "C"
