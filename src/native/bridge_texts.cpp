#include "native/bridge_texts.h"

#include <array>
#include <charconv>
#include <cmath>

#include "native/engine_values.h"

namespace morvi::native_bridge {
namespace {

// A whole number of milliseconds without a decimal point; huge values are written in full.
std::string whole(double value) {
    double rounded = std::round(value);
    if (rounded == 0) {
        rounded = 0;  // no "-0"
    }
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), rounded, std::chars_format::fixed, 0);
    return std::string(text.data(), written.ptr);
}

// The fewest digits that read back to the same value, never with an exponent: "12", "0.25".
std::string plain(double value) {
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), written.ptr);
}

std::string decimal(std::int32_t value) {
    std::array<char, 16> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

}  // namespace

std::string engine_state_text(std::int32_t state) {
    switch (state) {
        case 1:
            return "Erkennung: startet";
        case 2:
            return "Erkennung: aktiv";
        case 3:
            return "Erkennung: pausiert / Snooze";
        case 4:
            return "Erkennung: Kamerafreigabe fehlt";
        case 5:
            return "Erkennung: Kamera nicht verfügbar";
        case 6:
            return "Erkennung: Kamerastart fehlgeschlagen";
        case 8:
            return "Erkennung: Systemschlaf";
        case 9:
            return "Erkennung: wartet auf Kamerabilder";
        case 10:
            return "Erkennung: Kameraverbindung fehlt";
        case 11:
            return "Kamera auswählen …";
        default:
            return "Erkennung: beendet";
    }
}

std::uint64_t cue_revision(double value) {
    return std::isfinite(value) && value >= 0 ? trunc_u64(value) : 0;
}

std::string cue_log_message(std::int32_t code, double b) {
    switch (code) {
        case 1:
            return std::string("native-cue show backdrop=") + (b > 0.5 ? "true" : "false");
        case 2:
            return "native-cue committed total_ms=" + whole(b);
        case 3:
            return "native-cue complete elapsed_ms=" + whole(b);
        case 4:
            return "native-cue hidden";
        case 5:
            return "native-cue superseded";
        case 6:
            return "native-cue unavailable";
        case 7:
            return "native-cue safety-net elapsed_ms=" + whole(b);
        default:
            return "native-cue stage=" + decimal(code) + " value=" + plain(b);
    }
}

}  // namespace morvi::native_bridge
