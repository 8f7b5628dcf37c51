/*
 * Holds the shell's fixed German and English text pairs and looks them up. Menu labels are found
 * by key in one table. Status texts arrive in German and are matched whole against a second table,
 * except snooze lines, which are rewritten piece by piece because their minutes vary. Every lookup
 * is a linear scan over a small constexpr array, and nothing is cached.
 */
#include "moment/moment.h"

#include <array>
#include <utility>

namespace morvi::moment {
namespace {

// One menu label: the key a menu entry asks for and its text in each language.
struct Label {
    std::string_view key;
    std::string_view german;
    std::string_view english;
};

// A key missing from this table makes label return an empty string, so any new label key in
// kTrayEntries needs its row here.
constexpr std::array<Label, 10> kLabels{{
    {"open", "Morvi öffnen", "Open Morvi"},
    {"pause", "Pausieren", "Pause"},
    {"resume", "Fortsetzen", "Resume"},
    {"snooze-15", "Snooze · 15 Minuten", "Snooze · 15 minutes"},
    {"snooze-30", "Snooze · 30 Minuten", "Snooze · 30 minutes"},
    {"snooze-60", "Snooze · 60 Minuten", "Snooze · 60 minutes"},
    {"preview", "Probe-Hinweis anzeigen", "Show a sample cue"},
    {"settings", "Einstellungen öffnen", "Open Settings"},
    {"quit", "Morvi beenden", "Quit Morvi"},
    {"app-settings", "Einstellungen …", "Settings …"},
}};

// Whole German texts and their English versions. translate matches only exact, complete strings,
// so a German text worded differently where it arises is shown untranslated.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kStatusTexts{{
    {"Status: bereit", "Status: ready"},
    {"Status: aktiv", "Status: active"},
    {"Status: pausiert", "Status: paused"},
    {"Status: Erkennung unterbrochen", "Status: detection interrupted"},
    {"Pausieren", "Pause"},
    {"Fortsetzen", "Resume"},
    {"Erkennung: aktiv", "Detection: active"},
    {"Erkennung: startet", "Detection: starting"},
    {"Erkennung: beendet", "Detection: stopped"},
    {"Erkennung: pausiert / Snooze", "Detection: paused / snooze"},
    {"Erkennung: Systemschlaf", "Detection: system sleep"},
    {"Erkennung: Kamerafreigabe fehlt", "Detection: camera access needed"},
    {"Erkennung: Kamera nicht verfügbar", "Detection: camera unavailable"},
    {"Erkennung: Kamerastart fehlgeschlagen", "Detection: camera did not start"},
    {"Erkennung: Kameraverbindung fehlt", "Detection: camera disconnected"},
    {"Erkennung: wartet auf Kamerabilder", "Detection: waiting for camera frames"},
    {"Erkennung: wartet auf Auswertung", "Detection: waiting for analysis"},
    {"Erkennung: Analyse wird wiederholt", "Detection: analysis retrying"},
    {"Erkennung: Gesicht ausrichten", "Detection: face the camera"},
    {"Erkennung: Handpunkte unsicher", "Detection: hand points unclear"},
    {"Kamera auswählen …", "Choose a camera …"},
    {"Kamera nicht verbunden", "Camera disconnected"},
    {"Kamera ruht – Laptop öffnen und warten", "Camera is resting — open the laptop and wait"},
}};

// Snooze lines carry a varying time after this prefix, so they cannot sit in the table; the prefix
// reads the same in both languages and is copied unchanged.
constexpr std::string_view kSnoozePrefix = "Status: Snooze · ";

// Only the exact code "en" counts, so "en-US" or "EN" gets German.
bool english(std::string_view language) {
    return language == "en";
}

// The German snooze line ends in "Min."; the English one in "min".
std::string english_snooze(std::string_view german) {
    constexpr std::string_view kGermanUnit = "Min.";
    // The caller has checked the prefix, so this substr is in range. Worked example: "Status:
    // Snooze · 12 Min." leaves rest "12 Min."; found is 3, "12 min" is appended, and rest becomes
    // empty.
    std::string_view rest = german.substr(kSnoozePrefix.size());
    std::string result(kSnoozePrefix);
    for (std::size_t found = rest.find(kGermanUnit); found != std::string_view::npos;
         found = rest.find(kGermanUnit)) {
        result.append(rest.substr(0, found)).append("min");
        rest.remove_prefix(found + kGermanUnit.size());
    }
    result.append(rest);
    return result;
}

}  // namespace

std::string label(std::string_view language, std::string_view key) {
    for (const Label& entry : kLabels) {
        if (entry.key == key) {
            return std::string(english(language) ? entry.english : entry.german);
        }
    }
    return {};
}

std::string translate(std::string_view language, std::string_view german) {
    if (!english(language)) {
        return std::string(german);
    }
    // Checked before the table, so a snooze line is never looked up whole.
    if (german.starts_with(kSnoozePrefix)) {
        return english_snooze(german);
    }
    for (const auto& [source, translation] : kStatusTexts) {
        if (source == german) {
            return std::string(translation);
        }
    }
    return std::string(german);
}

PageLostNotice page_lost_notice(std::string_view language) {
    if (english(language)) {
        return {"Morvi cannot show this window right now.",
                "Its page stopped several times in a row. Quit Morvi with ‘Quit Morvi’ at the ring "
                "in the panel's status area or with Ctrl+Q, then start it again."};
    }
    return {"Morvi kann dieses Fenster gerade nicht zeigen.",
            "Seine Seite wurde mehrmals kurz hintereinander beendet. Beende Morvi mit ‚Morvi "
            "beenden‘ am Ring im Statusbereich der Leiste oder mit Strg+Q und starte es dann neu."};
}

}  // namespace morvi::moment
