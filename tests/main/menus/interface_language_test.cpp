/*
 * Tests the command that switches the interface language. An explicit choice is checked, written
 * as the code plus a line feed to a locale file in the test's own home, and applied to every tray
 * label at once. A call that is not explicit removes that file and lets the environment's LANG
 * decide. The fixture builds environments, reads the file back and compares each menu label with
 * its German or English text. `start_language` reads the same file, so it stands in for what the
 * next start would pick.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "main/support/shell_fixture.h"
#include "menus/interface_language.h"
#include "menus/tray.h"
#include "moment/locale_file.h"
#include "state/app_locale.h"
#include "state/menu_memory.h"

namespace morvi {
namespace {

class SetAppLocale : public test::Shell {
  protected:
    // The environment carries the test home and the given LANG, which is what a call that is not
    // explicit and `start_language` fall back on.
    Environment system(const std::string& language) {
        return test::environment_of({{"HOME", home_.string()}, {"LANG", language}});
    }
    // The file lies under the test's own home, so no test sees another's stored choice.
    std::filesystem::path file() { return locale_file(home_.path() / ".local/share/morvi"); }
    // Reads the file byte for byte; nullopt when it cannot be opened, which the tests read as no
    // stored choice.
    std::optional<std::string> stored() {
        std::ifstream in(file(), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string{std::istreambuf_iterator<char>(in), {}};
    }

    void expect_menus(bool english, bool paused) {
        // Each id maps to its German text first and its English text second; `english` picks the
        // second.
        const std::map<std::string, std::pair<std::string, std::string>> labels{
            {"open", {"Morvi öffnen", "Open Morvi"}},
            {"hint_preview", {"Probe-Hinweis anzeigen", "Show a sample cue"}},
            {"settings", {"Einstellungen öffnen", "Open Settings"}},
            {"quit", {"Morvi beenden", "Quit Morvi"}},
            {"snooze_15", {"Snooze · 15 Minuten", "Snooze · 15 minutes"}},
            {"snooze_30", {"Snooze · 30 Minuten", "Snooze · 30 minutes"}},
            {"snooze_60", {"Snooze · 60 Minuten", "Snooze · 60 minutes"}},
            {"app_settings", {"Einstellungen …", "Settings …"}},
            {"app_quit", {"Morvi beenden", "Quit Morvi"}},
        };
        for (const auto& [id, texts] : labels) {
            EXPECT_EQ(text_of(id), english ? texts.second : texts.first) << id;
        }
        // The pause entry's label depends on both the language and the paused state.
        const char* pause =
            paused ? (english ? "Resume" : "Fortsetzen") : (english ? "Pause" : "Pausieren");
        EXPECT_EQ(text_of("pause"), pause);
    }

    fw::CommandResult set_locale(const Environment& environment, const std::string& locale,
                                 bool is_explicit) {
        return set_locale_in(file(), environment, locale, is_explicit);
    }
    // Takes the file path as a parameter so a test can pass the empty path, which stands for a run
    // that stores nothing.
    fw::CommandResult set_locale_in(const std::filesystem::path& locale_file,
                                    const Environment& environment, const std::string& locale,
                                    bool is_explicit) {
        Tray shown = tray();
        return set_app_locale(host, host.state<AppLocale>(), shown, environment, locale_file,
                              locale, is_explicit);
    }
    std::string language() { return menu_lang(host.state<AppLocale>()); }

    test::TestHome home_;
};

TEST_F(SetAppLocale, AnExplicitChoiceIsStoredAndRelabelsEveryMenu) {
    start("de");
    tray().show_pause(true);
    tray().show_status("Erkennung: wartet auf Auswertung");

    // The system prefers German, but the explicit "en" wins; "null" is the command's answer on
    // success.
    const fw::CommandResult result = set_locale(system("de_DE.UTF-8"), "en", true);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.text(), "null");
    EXPECT_EQ(stored(), "en\n");
    EXPECT_EQ(language(), "en");
    expect_menus(true, true);
    EXPECT_EQ(text_of("status"), "Detection: waiting for analysis");
    // The menu memory keeps the German status text, and only the shown label is translated.
    EXPECT_EQ(host.state<MenuMemory>().status_text.get(), "Erkennung: wartet auf Auswertung");

    // A restart follows the stored choice although the system prefers German.
    EXPECT_EQ(start_language(system("de_DE.UTF-8"), file()), "en");
}

TEST_F(SetAppLocale, AnUnknownExplicitLanguageChangesNothing) {
    start("de");
    // The check is exact: case, surrounding spaces, an unsupported code and the empty string are
    // all refused, and the error comes in German because the menu is still German.
    for (const char* locale : {"EN", " en", "en ", "fr", ""}) {
        const fw::CommandResult result = set_locale(system("en_US.UTF-8"), locale, true);
        EXPECT_FALSE(result.ok()) << locale;
        EXPECT_EQ(result.text(), "Unbekannte Sprache");
    }
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(language(), "de");
    expect_menus(false, false);
}

TEST_F(SetAppLocale, WithoutAnExplicitChoiceTheFileGoesAndTheSystemDecides) {
    start("de");
    ASSERT_TRUE(set_locale(system("de_DE.UTF-8"), "de", true).ok());
    EXPECT_EQ(stored(), "de\n");

    // Whatever the page sends as the locale is not looked at.
    const fw::CommandResult result = set_locale(system("en_GB.UTF-8"), "kein Code", false);
    ASSERT_TRUE(result.ok());
    // The file is gone and the "kein Code" locale is ignored, so en_GB makes the menu English; a
    // restart under de_AT would then pick German.
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(language(), "en");
    expect_menus(true, false);
    EXPECT_EQ(text_of("status"), "Status: ready");
    EXPECT_EQ(start_language(system("de_AT.UTF-8"), file()), "de");

    // Without a file to remove the call still succeeds.
    EXPECT_TRUE(set_locale(system("de_AT.UTF-8"), "en", false).ok());
    // With no file left, the second call succeeds and follows de_AT back to German.
    EXPECT_EQ(language(), "de");
    expect_menus(false, false);
}

TEST_F(SetAppLocale, InARunThatSavesNothingTheStoredChoiceStaysAsItIs) {
    start("de");
    ASSERT_TRUE(set_locale(system("de_DE.UTF-8"), "en", true).ok());
    for (const bool is_explicit : {true, false}) {
        // With the empty path, neither storing nor removing touches the file, but the chosen
        // language still relabels the menu.
        ASSERT_TRUE(set_locale_in({}, system("de_DE.UTF-8"), "de", is_explicit).ok());
        EXPECT_EQ(stored(), "en\n") << is_explicit;
        EXPECT_EQ(language(), "de");
        expect_menus(false, false);
    }
}

}  // namespace
}  // namespace morvi
