/*
 * Tests the tray. It covers the fourteen-entry menu at start in either language, how engine states
 * and the page's reported status enable and label the pause and snooze entries, how the status
 * line is remembered in German and shown translated, and what each menu click does. The Shell
 * fixture starts the app on a fake host. Tests run its queue with pump and read menu items by id.
 * `alpha_status_text` is tested on its own: snooze wins over paused, and paused wins over
 * interrupted. The remaining minutes are rounded up and counted without overflow.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/support/shell_fixture.h"
#include "menus/tray.h"
#include "menus/tray_icon.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/menu_memory.h"
#include "state/native_state.h"

namespace morvi {
namespace {

using test::Shell;

// One expected menu row; for a separator only the empty id is compared.
struct Entry {
    std::string id;  // empty: a separator
    std::string german;
    std::string english;
    bool enabled;
};

// Compared index by index, so the order is part of the rule: status, pause and the three snooze
// entries start disabled.
const std::vector<Entry> kMenuAtStart{
    {"status", "Status: bereit", "Status: ready", false},
    {"", "", "", true},
    {"open", "Morvi öffnen", "Open Morvi", true},
    {"pause", "Pausieren", "Pause", false},
    {"", "", "", true},
    {"snooze_15", "Snooze · 15 Minuten", "Snooze · 15 minutes", false},
    {"snooze_30", "Snooze · 30 Minuten", "Snooze · 30 minutes", false},
    {"snooze_60", "Snooze · 60 Minuten", "Snooze · 60 minutes", false},
    {"", "", "", true},
    {"hint_preview", "Probe-Hinweis anzeigen", "Show a sample cue", true},
    {"", "", "", true},
    {"settings", "Einstellungen öffnen", "Open Settings", true},
    {"", "", "", true},
    {"quit", "Morvi beenden", "Quit Morvi", true},
};

class Tray : public Shell {
  protected:
    // Every row's id is checked, but text, enabled flag and the empty accelerator only for entries
    // with an id.
    void expect_menu_at_start(bool english) {
        ASSERT_TRUE(host.tray().has_value());
        const std::vector<fw::MenuItem>& menu = host.tray()->menu;
        ASSERT_EQ(menu.size(), kMenuAtStart.size());
        for (std::size_t i = 0; i < menu.size(); ++i) {
            const Entry& expected = kMenuAtStart[i];
            EXPECT_EQ(menu[i].id, expected.id) << i;
            if (!expected.id.empty()) {
                EXPECT_EQ(menu[i].text, english ? expected.english : expected.german);
                EXPECT_EQ(menu[i].enabled, expected.enabled) << expected.id;
                EXPECT_TRUE(menu[i].accelerator.empty());
            }
        }
    }

    // Gathers the payloads of the main window's events, expecting each to be "morvi:control";
    // payloads are JSON strings, hence the quotes in the expectations.
    std::vector<std::string> control_events() {
        std::vector<std::string> payloads;
        for (const auto& [event, payload] : main().events) {
            EXPECT_EQ(event, "morvi:control");
            payloads.push_back(payload);
        }
        return payloads;
    }
};

TEST_F(Tray, StartsWithFourteenEntriesInGerman) {
    start("de");
    expect_menu_at_start(false);
    EXPECT_EQ(host.tray()->id, "morvi-tray");
    EXPECT_EQ(host.tray()->tooltip, "Morvi");
    EXPECT_EQ(host.tray()->icon.rgba, tray_template_icon().rgba);
}

// The dark theme is set before start because the icon is chosen when the tray is created.
TEST_F(Tray, StartsInEnglishAndOnADarkThemeWithTheLightIcon) {
    dark_theme = true;
    start("en");
    expect_menu_at_start(true);
    EXPECT_EQ(host.tray()->icon.rgba, tray_light_icon().rgba);
}

TEST_F(Tray, EngineStatesEnablePauseAndSnoozeAndLabelThePauseEntry) {
    struct Case {
        std::int32_t state;
        bool pause;
        bool snooze;
        std::string german_pause;
        std::string english_pause;
    };
    // Only states 2 and 9 enable pause and snooze, 3 enables pause alone and labels it Resume, and
    // any other code, unknown ones like 42 and -1 included, disables both.
    const std::vector<Case> cases{
        {0, false, false, "Pausieren", "Pause"},  {1, false, false, "Pausieren", "Pause"},
        {2, true, true, "Pausieren", "Pause"},    {3, true, false, "Fortsetzen", "Resume"},
        {4, false, false, "Pausieren", "Pause"},  {5, false, false, "Pausieren", "Pause"},
        {6, false, false, "Pausieren", "Pause"},  {7, false, false, "Pausieren", "Pause"},
        {8, false, false, "Pausieren", "Pause"},  {9, true, true, "Pausieren", "Pause"},
        {10, false, false, "Pausieren", "Pause"}, {11, false, false, "Pausieren", "Pause"},
        {42, false, false, "Pausieren", "Pause"}, {-1, false, false, "Pausieren", "Pause"},
    };
    start("de");
    for (const Case& c : cases) {
        // The language is switched through the locale state directly, and the state is shown
        // again, so labels follow whatever code is current.
        for (const std::string language : {"de", "en"}) {
            host.state<AppLocale>().code.set(language);
            tray().show_engine_state(c.state, "Erkennung: wartet auf Kamerabilder");
            EXPECT_EQ(enabled("pause"), c.pause) << c.state;
            for (const char* snooze : {"snooze_15", "snooze_30", "snooze_60"}) {
                EXPECT_EQ(enabled(snooze), c.snooze) << c.state;
            }
            EXPECT_EQ(text_of("pause"), language == "en" ? c.english_pause : c.german_pause);
            // The menu remembers paused only for state 3.
            EXPECT_EQ(host.state<MenuMemory>().paused.load(), c.state == 3);
            EXPECT_EQ(text_of("status"), language == "en" ? "Detection: waiting for camera frames"
                                                          : "Erkennung: wartet auf Kamerabilder");
            EXPECT_FALSE(enabled("status"));
            for (const char* always : {"open", "hint_preview", "settings", "quit"}) {
                EXPECT_TRUE(enabled(always));
            }
        }
    }
}

TEST_F(Tray, TheStatusLineRemembersTheGermanTextAndShowsItTranslated) {
    start("en");
    tray().show_status("Erkennung: Gesicht ausrichten");
    EXPECT_EQ(text_of("status"), "Detection: face the camera");
    EXPECT_EQ(host.state<MenuMemory>().status_text.get(), "Erkennung: Gesicht ausrichten");
    tray().show_status("Erkennung: ganz neu");
    // "ganz neu" has no translation, so the German text is shown as it is.
    EXPECT_EQ(text_of("status"), "Erkennung: ganz neu");
}

TEST_F(Tray, TheStatusLineCanBeSetFromAnotherThread) {
    start("de");
    bool done = false;
    // show_status runs on another thread; the flag is set through the host's queue afterwards, and
    // pumping until it is true lets the UI thread run what the call queued first.
    std::thread supervision([this, &done] {
        tray().show_status("Status: Erkennung unterbrochen");
        host.post([&done] { done = true; });
    });
    host.pump_until([&done] { return done; });
    supervision.join();
    EXPECT_EQ(text_of("status"), "Status: Erkennung unterbrochen");
}

// Times are in milliseconds; kMinute is 60,000 ms.
constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

TEST(AlphaStatusText, SnoozeWinsOverPausedAndPausedOverInterrupted) {
    struct Case {
        bool running;
        bool paused;
        bool interrupted;
        std::optional<std::int64_t> snooze_until;
        std::int64_t now;
        std::string text;
    };
    // First row: not running gives "bereit" whatever else is set. kNow + 14 * kMinute + 1000
    // leaves 841,000 ms, 14.02 minutes, shown as 15, so minutes round up; 1 ms left still shows 1
    // minute. A snooze ending at or before now counts as over, and snooze beats interrupted even
    // when not paused.
    const std::vector<Case> cases{
        {false, true, true, kNow + kMinute, kNow, "Status: bereit"},
        {true, false, false, std::nullopt, kNow, "Status: aktiv"},
        {true, true, false, std::nullopt, kNow, "Status: pausiert"},
        {true, false, true, std::nullopt, kNow, "Status: Erkennung unterbrochen"},
        {true, true, true, std::nullopt, kNow, "Status: pausiert"},
        {true, true, false, kNow + 14 * kMinute + 1000, kNow, "Status: Snooze · 15 Min."},
        {true, false, true, kNow + 15 * kMinute, kNow, "Status: Snooze · 15 Min."},
        {true, true, false, kNow + 1, kNow, "Status: Snooze · 1 Min."},
        {true, true, false, kNow, kNow, "Status: pausiert"},
        {true, true, false, kNow - 1, kNow, "Status: pausiert"},
        {true, false, false, kSmallest, kNow, "Status: aktiv"},
        // Any time the page sends is counted exactly, without overflow.
        {true, true, false, kLargest, 0, "Status: Snooze · 153722867280913 Min."},
        {true, true, false, kLargest, kNow, "Status: Snooze · 153722838947580 Min."},
        {true, true, false, kLargest, kSmallest, "Status: Snooze · 307445734561826 Min."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alpha_status_text(c.running, c.paused, c.interrupted, c.snooze_until, c.now),
                  c.text);
    }
}

// The pause label follows paused even when not running, while pause and snooze are enabled only
// when running; the report is also kept in the page's UI state.
TEST_F(Tray, AlphaStatusFollowsThePagesReport) {
    struct Case {
        bool running;
        bool paused;
        std::optional<std::int64_t> snooze_until;
        std::string status;
        std::string pause_label;
    };
    const std::vector<Case> cases{
        {true, false, std::nullopt, "Status: aktiv", "Pausieren"},
        {true, true, kNow + 14 * kMinute + 1000, "Status: Snooze · 15 Min.", "Fortsetzen"},
        {true, true, kNow - 1000, "Status: pausiert", "Fortsetzen"},
        {false, true, std::nullopt, "Status: bereit", "Fortsetzen"},
        {false, false, std::nullopt, "Status: bereit", "Pausieren"},
    };
    start("de");
    for (const Case& c : cases) {
        const fw::CommandResult result = tray().alpha_status(host.state<NativeState>(), c.running,
                                                             c.paused, c.snooze_until, kNow);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.text(), "null");
        EXPECT_EQ(text_of("status"), c.status);
        EXPECT_EQ(text_of("pause"), c.pause_label);
        EXPECT_EQ(enabled("pause"), c.running);
        for (const char* snooze : {"snooze_15", "snooze_30", "snooze_60"}) {
            EXPECT_EQ(enabled(snooze), c.running);
        }
        const AlphaUiState& tray = host.state<AlphaUiState>();
        EXPECT_EQ(tray.running.load(), c.running);
        EXPECT_EQ(tray.paused.load(), c.paused);
    }
}

TEST_F(Tray, AlphaStatusShowsTheSnoozeLineInEnglish) {
    start("en");
    ASSERT_TRUE(
        tray()
            .alpha_status(host.state<NativeState>(), true, true, kNow + 14 * kMinute + 1000, kNow)
            .ok());
    // In English, "Min." becomes "min".
    EXPECT_EQ(text_of("status"), "Status: Snooze · 15 min");
    EXPECT_EQ(text_of("pause"), "Resume");
}

TEST_F(Tray, AlphaStatusShowsAnInterruptedHeartbeat) {
    start("de");
    // The interrupted flag comes from the UI state set beforehand, not from the call's arguments.
    host.state<AlphaUiState>().interrupted.store(true);
    ASSERT_TRUE(
        tray().alpha_status(host.state<NativeState>(), true, false, std::nullopt, kNow).ok());
    EXPECT_EQ(text_of("status"), "Status: Erkennung unterbrochen");
}

TEST_F(Tray, AlphaStatusChangesNothingWhileTheEnginesDetectionRuns) {
    start("de");
    // While the engine's own detection runs, the page's report is answered with "null" but changes
    // neither the menu nor the page's UI state.
    host.state<NativeState>().running.store(true);
    const fw::CommandResult result =
        tray().alpha_status(host.state<NativeState>(), true, true, kNow + kMinute, kNow);
    EXPECT_EQ(result.text(), "null");
    EXPECT_EQ(text_of("status"), "Status: bereit");
    EXPECT_EQ(text_of("pause"), "Pausieren");
    EXPECT_FALSE(enabled("pause"));
    EXPECT_FALSE(host.state<AlphaUiState>().running.load());
    EXPECT_FALSE(host.state<AlphaUiState>().paused.load());
}

TEST_F(Tray, AlphaStatusAnswersAMenuThatRefuses) {
    start("de");
    // Once the host has exited and its queue has run, the command fails with the host's message.
    host.exit(0);
    host.pump();
    const fw::CommandResult result =
        tray().alpha_status(host.state<NativeState>(), true, false, std::nullopt, kNow);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.text(), "the application is not running");
}

TEST_F(Tray, OpenAndSettingsBringTheMainWindowForwardFirst) {
    start("de");
    for (const std::string id : {"open", "settings"}) {
        // Hiding and minimizing each round makes every click prove on its own that it shows,
        // restores and focuses the window; each click also sends one control event.
        ASSERT_TRUE(host.hide_window("main").ok());
        host.minimize("main");
        host.click_menu_item(id);
        EXPECT_TRUE(main().visible) << id;
        EXPECT_FALSE(main().minimized) << id;
        EXPECT_TRUE(main().focused) << id;
    }
    EXPECT_EQ(control_events(), (std::vector<std::string>{"\"open\"", "\"settings\""}));
}

TEST_F(Tray, TheSampleCueLeavesTheMainWindowHidden) {
    start("de");
    ASSERT_TRUE(host.hide_window("main").ok());
    host.click_menu_item("hint_preview");
    EXPECT_FALSE(main().visible);
    // The sample cue sends its event without showing the hidden window.
    EXPECT_EQ(control_events(), std::vector<std::string>{"\"hint_preview\""});
}

TEST_F(Tray, TheStatusLineAndTheApplicationMenuNeverTriggerATrayAction) {
    start("de");
    ASSERT_TRUE(host.hide_window("main").ok());
    // Status, snooze and pause send no control event and leave the window hidden.
    host.click_menu_item("status");
    host.click_menu_item("snooze_15");
    host.click_menu_item("pause");
    EXPECT_TRUE(control_events().empty());
    EXPECT_FALSE(main().visible);
    // The application menu's own handler answers its entry, once.
    host.click_menu_item("app_settings");
    // The application menu's settings entry sends "settings", not "app_settings", and the loop
    // keeps running.
    EXPECT_EQ(control_events(), std::vector<std::string>{"\"settings\""});
    host.pump();
    EXPECT_FALSE(host.loop_stopped());
}

TEST_F(Tray, DetectionActionsComeFirstAndEndTheClickWhenTaken) {
    std::vector<std::string> offered;
    // The detection handler is asked first; returning true for "open" ends that click with no
    // control event, while "settings" falls through to the tray action.
    handle_menu = [&offered](const std::string& id) {
        offered.push_back(id);
        return id == "pause" || id == "open";
    };
    start("de");
    ASSERT_TRUE(host.hide_window("main").ok());
    host.click_menu_item("open");
    host.click_menu_item("settings");
    EXPECT_EQ(offered, (std::vector<std::string>{"open", "settings"}));
    EXPECT_EQ(control_events(), std::vector<std::string>{"\"settings\""});
}

TEST_F(Tray, QuitEndsTheApplicationWithCodeZeroAndSavesOnce) {
    start("de");
    host.click_menu_item("quit");
    host.pump();
    EXPECT_TRUE(host.loop_stopped());
    // Quitting stops the loop but saves nothing yet; the single flush comes from finish.
    EXPECT_EQ(engine.flushes, 0);
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(engine.flushes, 1);
}

}  // namespace
}  // namespace morvi
