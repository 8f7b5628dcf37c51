/*
 * Turns engine values into text for the tray and the cue log: a fixed German status line for each
 * engine state, a revision taken from a cue event's first value, and one log line for each cue
 * panel event. Numbers are written with std::to_chars in fixed notation into stack buffers, so
 * neither the locale nor an exponent ever shapes the output.
 */
#include "native/bridge_texts.h"

#include <array>
#include <charconv>
#include <cmath>

#include "morvi_native.h"
#include "native/engine_values.h"

namespace morvi::native_bridge {
namespace {

// A whole number of milliseconds without a decimal point; huge values are written in full.
std::string whole(double value) {
    // std::round rounds halves away from zero, so 2.5 becomes 3, and -0.4 becomes -0.0, which the
    // check below turns into plain 0.
    double rounded = std::round(value);
    // -0.0 compares equal to 0, so assigning 0 here replaces the negative zero with a positive
    // one.
    if (rounded == 0) {
        rounded = 0;  // no "-0"
    }
    // 400 characters hold any finite double in fixed form: the largest has 309 digits before the
    // point. NaN and infinities come out in to_chars' own spelling.
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), rounded, std::chars_format::fixed, 0);
    return std::string(text.data(), written.ptr);
}

// The fewest digits that read back to the same value, never with an exponent: "12", "0.25".
std::string plain(double value) {
    // 400 characters also cover the longest fixed forms: about 325 characters for the smallest
    // subnormal, "0." followed by its zeros and digit.
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), written.ptr);
}

std::string decimal(std::int32_t value) {
    // 16 characters fit the longest int32 text, "-2147483648", which has 11.
    std::array<char, 16> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

}  // namespace

std::string engine_state_text(std::int32_t state) {
    switch (state) {
        case MORVI_STATE_STARTING:
            return "Erkennung: startet";
        case MORVI_STATE_ACTIVE:
            return "Erkennung: aktiv";
        case MORVI_STATE_PAUSED:
            return "Erkennung: pausiert / Snooze";
        case MORVI_STATE_ACCESS_DENIED:
            return "Erkennung: Kamerafreigabe fehlt";
        case MORVI_STATE_CAMERA_UNAVAILABLE:
            return "Erkennung: Kamera nicht verfügbar";
        case MORVI_STATE_START_FAILED:
            return "Erkennung: Kamerastart fehlgeschlagen";
        case MORVI_STATE_SLEEPING:
            return "Erkennung: Systemschlaf";
        case MORVI_STATE_WAITING_FOR_FRAMES:
            return "Erkennung: wartet auf Kamerabilder";
        case MORVI_STATE_NO_VIDEO_CONNECTION:
            return "Erkennung: Kameraverbindung fehlt";
        case MORVI_STATE_CHOOSING_CAMERA:
            return "Kamera auswählen …";
        // MORVI_STATE_STOPPED has no case of its own, so it lands here together with any unknown
        // code.
        default:
            return "Erkennung: beendet";
    }
}

std::uint64_t cue_revision(double value) {
    // Examples: 3.9 gives 3, while -1, NaN and an infinity all give 0.
    return std::isfinite(value) && value >= 0 ? trunc_u64(value) : 0;
}

std::string cue_log_message(std::int32_t code, double b) {
    switch (code) {
        case MORVI_CUE_SHOWN:
            // The backdrop flag is b above 0.5, so 1.0 logs "true" and 0.0 logs "false".
            return std::string("native-cue show backdrop=") + (b > 0.5 ? "true" : "false");
        case MORVI_CUE_COMMITTED:
            return "native-cue committed total_ms=" + whole(b);
        case MORVI_CUE_COMPLETE:
            return "native-cue complete elapsed_ms=" + whole(b);
        case MORVI_CUE_HIDDEN:
            return "native-cue hidden";
        case MORVI_CUE_SUPERSEDED:
            return "native-cue superseded";
        case MORVI_CUE_UNAVAILABLE:
            return "native-cue unavailable";
        case MORVI_CUE_SAFETY_NET:
            return "native-cue safety-net elapsed_ms=" + whole(b);
        default:
            // Unknown codes log their raw code and b in shortest fixed form; code 99 with b 0.25
            // gives "native-cue stage=99 value=0.25".
            return "native-cue stage=" + decimal(code) + " value=" + plain(b);
    }
}

}  // namespace morvi::native_bridge
