/*
 * Passes cue requests to the engine's C functions and asks GDK whether the default screen can draw
 * translucent windows.
 */
#include "cue/engine_cue_panel.h"

#include <gdk/gdk.h>

#include "fw/log.h"
#include "morvi_native.h"

namespace morvi::cue {
namespace {

// Why the desktop cannot show the panel's window; empty when it can.
std::string desktop_shortcoming() {
    // Without a default GDK display there is nowhere to draw; the text returned here is what gets
    // logged.
    if (gdk_display_get_default() == nullptr) {
        return "no X display is open";
    }
    return {};
}

}  // namespace

void EngineCuePanel::show(std::int32_t style, std::int32_t intensity, double blur,
                          double fade_in_ms, double hold_ms, double fade_out_ms, double revision) {
    const std::string reason = desktop_shortcoming();
    // Logs only when the reason changes to a non-empty one, so repeated cues on the same desktop
    // log once; the engine is called in either case.
    if (reason != reported_reason_) {
        if (!reason.empty()) {
            fw::log_line("the native cue panel cannot show cues: " + reason);
        }
        reported_reason_ = reason;
    }
    morvi_native_cue_show(style, intensity, blur, fade_in_ms, hold_ms, fade_out_ms, revision);
}

void EngineCuePanel::cancel() {
    morvi_native_cue_cancel();
}

bool EngineCuePanel::available() {
    return morvi_native_cue_available() != 0;
}

bool EngineCuePanel::screen_composited() {
    GdkScreen* screen = gdk_screen_get_default();
    // A composited screen alone is not enough: translucency also needs an RGBA visual.
    return screen != nullptr && gdk_screen_is_composited(screen) &&
           gdk_screen_get_rgba_visual(screen) != nullptr;
}

}  // namespace morvi::cue
