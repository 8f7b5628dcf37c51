/*
 * Checks the shell's setup through the test::Shell fixture, whose fake host and recording engine
 * let each test look at the windows, states and engine calls after start(). Setup must build the
 * tray, then register the engine, then create the hidden hint overlay, then hook the main window,
 * and it stops with exit code 1 when the tray or the overlay cannot be built. The tests also cover
 * the initial value of each state record, the application menu in each start language, the
 * settings and quit entries, exit requests through handle_run_event, and reopening.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_events.h"
#include "main/support/shell_fixture.h"
#include "menus/app_menu.h"
#include "menus/tray_icon.h"
#include "menus/tray_items.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/app_menu.h"
#include "state/diagnostic_state.h"
#include "state/hint_window_state.h"
#include "state/menu_memory.h"
#include "state/native_state.h"
#include "state/spike_state.h"
#include "windows/hint_overlay.h"
#include "windows/main_window.h"

namespace morvi {
namespace {

using test::Shell;

TEST_F(Shell, SetupBuildsTheTrayThenTheEngineThenTheOverlayThenHooksTheMainWindow) {
    bool checked = false;
    // The hook runs inside start() at the moment the engine registers, so its expectations see the
    // host as it stands then; `checked` proves that the hook ran at all.
    engine.on_register = [this, &checked] {
        checked = true;
        EXPECT_TRUE(host.tray().has_value());
        EXPECT_NE(host.try_state<AlphaUiState>(), nullptr);
        EXPECT_NE(host.try_state<NativeState>(), nullptr);
        // No overlay yet at registration shows that the overlay is created only after the engine.
        EXPECT_EQ(host.window(kHintOverlay), nullptr);
    };
    start();
    EXPECT_TRUE(checked);
    // Exactly one registration of each callback kind; a second setup pass would make these 2.
    EXPECT_EQ(engine.callbacks, 1);
    EXPECT_EQ(engine.cue_callbacks, 1);
    ASSERT_NE(host.window(kHintOverlay), nullptr);
    EXPECT_FALSE(host.window(kHintOverlay)->visible);
    EXPECT_TRUE(main().focused);
    EXPECT_EQ(host.capture_excluded(kMainWindow), true);

    // The main window's close hides it, with the background notice; focus reaches SpikeState.
    EXPECT_FALSE(host.request_close(kMainWindow));
    // request_close returned false, so the window was hidden rather than closed, and the engine
    // was asked for one background notice.
    EXPECT_FALSE(main().visible);
    EXPECT_EQ(engine.notices, 1);
    // Losing focus on the main window must reach SpikeState, and hiding it must not end the run
    // loop.
    host.change_focus(kMainWindow, false);
    EXPECT_FALSE(host.state<SpikeState>().has_focus.load());
    EXPECT_FALSE(host.loop_stopped());
}

TEST_F(Shell, EveryRecordStartsWithItsInitialValues) {
    // Starts with "en", so the locale record holds the start language.
    start("en");
    EXPECT_EQ(host.state<AppLocale>().code.get(), "en");
    // The status text starts as this German string even though the start language is "en".
    EXPECT_EQ(host.state<MenuMemory>().status_text.get(), "Status: bereit");
    EXPECT_FALSE(host.state<MenuMemory>().paused.load());

    const ReceivedDiagnosticSample diagnostic = host.state<DiagnosticState>().newest.get();
    EXPECT_FALSE(diagnostic.arrived_at.has_value());
    EXPECT_EQ(diagnostic.sample.sequence, 0u);
    EXPECT_TRUE(diagnostic.sample.lastErrorKind.empty());

    const HintWindowState& hints = host.state<HintWindowState>();
    // The hint log and the CSV log share the fixture's run stamp 20261210-174322 and differ only
    // in their name prefix.
    EXPECT_EQ(hints.hint_log_path, "/home/u/Diagnostics/morvi-alpha-hints-20261210-174322.log");
    EXPECT_EQ(hints.revision.load(), 0u);
    EXPECT_EQ(hints.level_milli.load(), 0);
    const BlurAnimation animation = hints.blur_animation.get();
    EXPECT_EQ(animation.blur, 4.0);
    EXPECT_EQ(animation.fadeIn, 800u);
    EXPECT_EQ(animation.fadeOut, 800u);
    EXPECT_TRUE(hints.native_renderer.load());
    EXPECT_FALSE(hints.cues_enabled.load());

    const SpikeState& spike = host.state<SpikeState>();
    EXPECT_EQ(spike.csv_log_path, "/home/u/Diagnostics/morvi-alpha-log-20261210-174322.csv");
    EXPECT_EQ(spike.started_at, started_at);
    EXPECT_EQ(spike.tick_count.load(), 0u);
    EXPECT_EQ(spike.visibility.get(), "visible");
    EXPECT_FALSE(spike.logging.load());

    EXPECT_EQ(host.state<AppMenu>().settings_item, "app_settings");
    EXPECT_EQ(host.state<AppMenu>().quit_item, "app_quit");
    const AlphaUiState& tray = host.state<AlphaUiState>();
    // kSnoozeItems is a constant checked here as it stands; it is not read from the tray record.
    EXPECT_EQ(kSnoozeItems,
              (std::array<std::string_view, 3>{"snooze_15", "snooze_30", "snooze_60"}));
    EXPECT_FALSE(tray.running.load() || tray.paused.load() || tray.interrupted.load());

    const NativeState& native = host.state<NativeState>();
    EXPECT_FALSE(native.running.load());
    EXPECT_EQ(native.engine_state.load(), 0);
    // Both values start at -1, not 0.
    EXPECT_EQ(native.connection_flags.load(), -1);
    EXPECT_EQ(native.distance_milli.load(), -1);
    EXPECT_FALSE(native.snooze_until.get().has_value());
    EXPECT_EQ(native.hint_style.get().style, "lavender-vignette");
    EXPECT_EQ(native.hint_style.get().intensity, 2);
    const Performance performance = native.performance.get();
    EXPECT_EQ(performance.profile, 3);
    EXPECT_FALSE(performance.soundEnabled);
    EXPECT_FALSE(performance.sessionStartMs.has_value());
}

TEST_F(Shell, TheApplicationMenuIsLabelledInTheStartLanguage) {
    // One round per start language, each with its expected settings and quit labels.
    for (const auto& [language, settings, quit] :
         {std::tuple{"de", "Einstellungen …", "Morvi beenden"},
          std::tuple{"en", "Settings …", "Quit Morvi"}}) {
        // A fresh host per round, so the AppMenu check below shows that build_app_menu registers
        // that state itself.
        fw::FakeHost fresh(test::configured_host());
        const fw::Menu menu = build_app_menu(fresh, language);
        EXPECT_EQ(menu.title, "Morvi");
        ASSERT_EQ(menu.items.size(), 3u);
        EXPECT_EQ(menu.items[0].id, "app_settings");
        EXPECT_EQ(menu.items[0].text, settings);
        EXPECT_EQ(menu.items[0].accelerator, "Ctrl+,");
        EXPECT_TRUE(menu.items[1].is_separator());
        EXPECT_EQ(menu.items[2].id, "app_quit");
        EXPECT_EQ(menu.items[2].text, quit);
        EXPECT_EQ(menu.items[2].accelerator, "Ctrl+Q");
        EXPECT_NE(fresh.try_state<AppMenu>(), nullptr);
    }
}

TEST_F(Shell, TheSettingsEntryShowsTheMainWindowAndAsksForTheSettings) {
    start();
    // Hiding first means that the visibility checked below must come from the click.
    ASSERT_TRUE(host.hide_window(kMainWindow).ok());
    host.click_menu_item("app_settings");
    EXPECT_TRUE(main().visible);
    EXPECT_TRUE(main().focused);
    ASSERT_EQ(main().events.size(), 1u);
    EXPECT_EQ(main().events[0].first, "morvi:control");
    // The payload is JSON text: a quoted string, not a bare word.
    EXPECT_EQ(main().events[0].second, "\"settings\"");
}

TEST_F(Shell, TheQuitEntryExitsWithCodeZeroAndTheExitStopsDetectionThenSavesOnce) {
    start();
    host.click_menu_item("app_quit");
    host.pump();
    ASSERT_TRUE(host.loop_stopped());
    // finish() returns the code passed to the exit request, here 0.
    EXPECT_EQ(host.finish(), 0);
    // No frame is analysed while the process ends, and none is counted after the save.
    EXPECT_EQ(engine.stops_and_flushes, "sf");
}

TEST_F(Shell, ATrayThatCannotBeBuiltStopsTheStartBeforeTheEngine) {
    // A tray already exists on the host before start, so the tray that setup builds fails.
    ASSERT_TRUE(host.create_tray(fw::TrayOptions{"other", "", tray_template_icon(), {}}).ok());
    start();
    EXPECT_TRUE(host.loop_stopped());
    // No engine registration and no overlay: setup stops before either, and the run ends with code
    // 1.
    EXPECT_EQ(engine.callbacks, 0);
    EXPECT_EQ(host.window(kHintOverlay), nullptr);
    EXPECT_EQ(host.finish(), 1);
}

class ShellWithAnOverlayInTheWay : public Shell {
  protected:
    static fw::HostConfig config() {
        fw::HostConfig config = test::configured_host();
        // A window made from hint_overlay_options is already in the configuration, so setup cannot
        // create the overlay.
        config.windows.push_back(hint_overlay_options());
        return config;
    }
    ShellWithAnOverlayInTheWay() : Shell(config()) {}
};

TEST_F(ShellWithAnOverlayInTheWay, AnOverlayThatCannotBeBuiltStopsTheStartAfterTheEngine) {
    start();
    // The engine did register once before the overlay failed.
    EXPECT_EQ(engine.callbacks, 1);
    EXPECT_TRUE(host.loop_stopped());
    EXPECT_EQ(host.finish(), 1);
}

TEST_F(Shell, AnExitRequestWithoutACodeIsRefused) {
    start();
    // An exit request that carries no code.
    fw::RunEvent request{fw::RunEvent::Kind::exit_requested};
    handle_run_event(host, request, engine_link);
    // Refused: prevent_exit is set and the main window stays shown.
    EXPECT_TRUE(request.prevent_exit);
    EXPECT_TRUE(main().visible);

    // The same request with code 0 is let through, and handling it does not flush the engine.
    fw::RunEvent with_code{fw::RunEvent::Kind::exit_requested, 0};
    handle_run_event(host, with_code, engine_link);
    EXPECT_FALSE(with_code.prevent_exit);
    EXPECT_EQ(engine.flushes, 0);
}

// Without the main window's close handling, closing the last window asks to exit without a code.
class ShellWithoutSetup : public Shell {};

TEST_F(ShellWithoutSetup, ClosingTheLastWindowLeavesTheApplicationRunning) {
    // The host runs only the run-event handler; register_shell is never called, so nothing
    // intercepts the main window's close.
    host.start([this](fw::RunEvent& event) { handle_run_event(host, event, engine_link); });
    // The close goes through, and the exit request that follows carries no code, so it is refused
    // and the loop keeps running.
    EXPECT_TRUE(host.request_close(kMainWindow));
    host.pump();
    EXPECT_FALSE(host.loop_stopped());
    EXPECT_EQ(engine.flushes, 0);
}

TEST_F(Shell, RepeatedExitRequestsEndTheRunWithOneSave) {
    start();
    // Two exit requests with code 0 before the pump.
    host.exit(0);
    host.exit(0);
    host.pump();
    EXPECT_EQ(host.finish(), 0);
    // Both requests lead to a single engine flush.
    EXPECT_EQ(engine.flushes, 1);
}

TEST_F(Shell, ReopeningShowsTheMainWindowWhateverItsState) {
    start();
    // Round 0 reopens a window that is already shown, round 1 a minimized one and round 2 a hidden
    // one.
    for (int round = 0; round < 3; ++round) {
        if (round == 1) {
            host.minimize(kMainWindow);
        } else if (round == 2) {
            ASSERT_TRUE(host.hide_window(kMainWindow).ok());
        }
        // Each time, launch_again must leave the window visible, not minimized and focused; `<<
        // round` names the failing round.
        host.launch_again();
        EXPECT_TRUE(main().visible) << round;
        EXPECT_FALSE(main().minimized) << round;
        EXPECT_TRUE(main().focused) << round;
    }
}

}  // namespace
}  // namespace morvi
