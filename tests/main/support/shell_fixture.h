#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/app_setup.h"
#include "app/run_events.h"
#include "app/run_files.h"
#include "app/shell_startup.h"
#include "cue/fake/recording_cue_panel.h"
#include "fw/fake/fake_host.h"
#include "main/support/configured_host.h"
#include "menus/tray.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/menu_memory.h"
#include "support/environment_fixture.h"

namespace morvi::test {

// The engine as the shell's start and end see it, counting every call.
struct RecordingEngine {
    int callbacks = 0;
    int cue_callbacks = 0;
    int flushes = 0;
    int notices = 0;
    int stops = 0;
    std::string stops_and_flushes;      // "s" for each stop, "f" for each flush, in order
    std::function<void()> on_register;  // looks at the shell when the engine is created

    EngineLink link() {
        return {[this](NativeCallback callback) {
                    ++callbacks;
                    EXPECT_NE(callback, nullptr);
                    if (on_register) {
                        on_register();
                    }
                },
                [this](NativeCallback callback) {
                    ++cue_callbacks;
                    EXPECT_NE(callback, nullptr);
                },
                [this] {
                    ++flushes;
                    stops_and_flushes += 'f';
                },
                [this] { ++notices; },
                [this] {
                    ++stops;
                    stops_and_flushes += 's';
                }};
    }
};

inline const RunFiles kRunFiles = run_files("/home/u/Diagnostics", "20261210-174322");

// The shell registered on a fake host with the configured main window, a recording engine and
// the run-event handler, the way the application starts.
class Shell : public ::testing::Test {
  protected:
    explicit Shell(fw::HostConfig config = configured_host()) : host(std::move(config)) {}

    void start(const std::string& language = "de") {
        register_shell(host, language, kRunFiles, started_at, platform());
        host.start([this](fw::RunEvent& event) { handle_run_event(host, event, engine_link); });
    }

    ShellPlatform platform() {
        return {engine.link(),
                [this] { return dark_theme; },
                handle_menu,
                {},
                [] { return std::make_unique<cue::RecordingCuePanel>(); },
                {}};
    }

    const fw::FakeHost::Window& main() { return *host.window("main"); }
    std::string text_of(const std::string& id) { return host.menu_item(id)->text; }
    bool enabled(const std::string& id) { return host.menu_item(id)->enabled; }

    // The installed tray with the shell's records, as the shell's commands hold it.
    Tray tray() {
        return Tray(host, host.state<AppLocale>(), host.state<MenuMemory>(),
                    host.state<AlphaUiState>());
    }

    fw::FakeHost host;
    RecordingEngine engine;
    const EngineLink engine_link = engine.link();
    bool dark_theme = false;
    MenuAction handle_menu;
    const MonotonicInstant started_at = MonotonicInstant{} + std::chrono::seconds(42);
};

}  // namespace morvi::test
