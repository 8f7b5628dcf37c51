/*
 * Tests the module's fixed texts. `label` maps hyphenated menu keys to German or English text.
 * `translate` turns known German status lines into English. `page_lost_notice` builds a notice
 * that names the quit entry as the tray shows it, along with that language's key. Only the exact
 * code "en" selects English; every other code, the empty one included, gets German.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "moment/moment.h"

namespace morvi::moment {
namespace {

struct LabelCase {
    std::string key;
    std::string german;
    std::string english;
};

// Keys are case-sensitive and hyphenated, so "Open", the tray id "snooze_15" and the empty key all
// give the empty string in both languages.
TEST(MomentLabel, EveryKeyInBothLanguagesAndNothingForOtherKeys) {
    const std::vector<LabelCase> cases{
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
        {"Open", "", ""},
        {"snooze_15", "", ""},
        {"", "", ""},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(label("de", c.key), c.german) << c.key;
        EXPECT_EQ(label("en", c.key), c.english) << c.key;
    }
}

// Neither case, region tags nor spaces are tolerated: each of these falls back to German.
TEST(MomentLabel, OnlyExactlyEnIsEnglish) {
    for (const char* language : {"de", "EN", "en-GB", " en", "fr", ""}) {
        EXPECT_EQ(label(language, "quit"), "Morvi beenden") << language;
    }
}

struct TranslateCase {
    std::string german;
    std::string english;
};

// The notice's way out names the tray menu's own quit entry and the key of the language.
TEST(MomentPageLostNotice, NamesTheQuitEntryAsTheTrayShowsItAndTheKey) {
    // French falls back to German, so its notice names "Strg+Q", matching the German quit label it
    // contains.
    for (const auto& [language, key] :
         {std::pair{"de", "Strg+Q"}, std::pair{"en", "Ctrl+Q"}, std::pair{"fr", "Strg+Q"}}) {
        const PageLostNotice notice = page_lost_notice(language);
        EXPECT_FALSE(notice.title.empty()) << language;
        EXPECT_NE(notice.text.find(label(language, "quit")), std::string::npos) << language;
        EXPECT_NE(notice.text.find(key), std::string::npos) << language;
    }
}

TEST(MomentTranslate, KnownTextsBecomeEnglish) {
    const std::vector<TranslateCase> cases{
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
    };
    // Only "en" translates; "de" and "fr" return the German input unchanged.
    for (const TranslateCase& c : cases) {
        EXPECT_EQ(translate("en", c.german), c.english);
        EXPECT_EQ(translate("de", c.german), c.german);
        EXPECT_EQ(translate("fr", c.german), c.german);
    }
}

TEST(MomentTranslate, TheSnoozeLineKeepsItsNumberAndEndsInMin) {
    // The rule needs the exact prefix "Status: Snooze · ", keeps the rest, and turns every "Min."
    // in it into "min"; "Min. und Min." shows both replaced and "und" kept. A line with only the
    // prefix comes back unchanged.
    const std::vector<TranslateCase> cases{
        {"Status: Snooze · 15 Min.", "Status: Snooze · 15 min"},
        {"Status: Snooze · 153722867280913 Min.", "Status: Snooze · 153722867280913 min"},
        {"Status: Snooze · Min. und Min.", "Status: Snooze · min und min"},
        {"Status: Snooze · ", "Status: Snooze · "},
        // Not the snooze line: the rule needs the whole prefix.
        {"Status: Snooze 15 Min.", "Status: Snooze 15 Min."},
        {"status: Snooze · 15 Min.", "status: Snooze · 15 Min."},
    };
    for (const TranslateCase& c : cases) {
        EXPECT_EQ(translate("en", c.german), c.english);
        EXPECT_EQ(translate("de", c.german), c.german);
    }
}

TEST(MomentTranslate, UnknownTextsAreShownAsTheyAre) {
    // Matching is exact, so different case, added spaces or the shorter "Erkennung: pausiert" are
    // shown as they are.
    for (const char* german : {"status: bereit", "Status: bereit ", " Status: aktiv", "Hallo", "",
                               "Erkennung: pausiert"}) {
        EXPECT_EQ(translate("en", german), german);
    }
}

}  // namespace
}  // namespace morvi::moment
