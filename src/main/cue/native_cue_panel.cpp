/*
 * Turns a cue request into the panel's own call: the style name becomes a style code, and the
 * durations and revision become doubles.
 */
#include "cue/native_cue_panel.h"

#include "cue/cue_style.h"

namespace morvi::cue {

bool cue_show(NativeCuePanel& panel, std::string_view style, std::uint8_t intensity,
              std::uint64_t fade_in_ms, std::uint64_t hold_ms, std::uint64_t fade_out_ms,
              std::uint64_t revision, double blur) {
    panel.show(native_style_code(style), intensity, blur, static_cast<double>(fade_in_ms),
               static_cast<double>(hold_ms), static_cast<double>(fade_out_ms),
               static_cast<double>(revision));
    // Asked after show, so the answer reflects the panel once this cue has been handed over.
    return panel.available();
}

}  // namespace morvi::cue
