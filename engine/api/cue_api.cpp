/*
 * Exports the cue controls to C callers, forwarding each to the shared NativeCue inside a
 * c_barrier so that no exception crosses the boundary.
 */
#include "api/c_barrier.h"
#include "api/revision.h"
#include "cue/native_cue.h"
#include "morvi_native.h"

using morvi::c_barrier;

extern "C" void morvi_native_cue_register(NativeCallback callback) {
    c_barrier(__func__, [&] { morvi::NativeCue::shared().setCallback(callback); });
}

extern "C" void morvi_native_cue_show(int32_t style, int32_t intensity, double blur,
                                      double fadeInMs, double holdMs, double fadeOutMs,
                                      double revision) {
    c_barrier(__func__, [&] {
        // The revision arrives as a double and passes through revision_from_double before reaching
        // the cue.
        morvi::NativeCue::shared().show(style, intensity, blur, fadeInMs, holdMs, fadeOutMs,
                                        morvi::revision_from_double(revision));
    });
}

extern "C" void morvi_native_cue_cancel(void) {
    c_barrier(__func__, [] { morvi::NativeCue::shared().cancel(); });
}

extern "C" int32_t morvi_native_cue_available(void) {
    // Reports 1 or 0, and 0 also when the check throws.
    return c_barrier(__func__, 0, [] { return morvi::NativeCue::available() ? 1 : 0; });
}
