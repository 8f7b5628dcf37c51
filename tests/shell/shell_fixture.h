/*
 * Test helpers for the shell: a lookup-only environment built from a fixed map, an engine link
 * that counts each kind of call, the host configuration read from the application's config file,
 * and a gtest fixture that registers the shell on a fake host. A test builds the fixture and may
 * set dark_theme or handle_menu. It then calls start, which registers the shell and starts the
 * host with a run-event handler. After that, main, text_of and enabled read the fake host's window
 * and menu items.
 */
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app_config.h"
#include "app_setup.h"
#include "cue/fake/recording_cue_panel.h"
#include "environment.h"
#include "fw/fake_host.h"
#include "run_events.h"
#include "run_files.h"
#include "shell_startup.h"

namespace morvi::test {

// An environment made of the given variables only.
inline Environment environment_of(std::map<std::string, std::string> variables) {
    return
        [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
            // Any name missing from the map reads as unset, so the code under test sees nothing of
            // the real process environment.
            const auto found = variables.find(name);
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        };
}

// The engine as the shell's start and end see it, counting every call.
struct RecordingEngine {
    int callbacks = 0;
    int cue_callbacks = 0;
    int flushes = 0;
    int notices = 0;
    std::function<void()> on_register;  // looks at the shell when the engine is created

    // Every lambda captures this, so the returned link must not outlive the RecordingEngine.
    EngineLink link() {
        return {[this](NativeCallback callback) {
                    ++callbacks;
                    // A null callback fails the test but is still counted.
                    EXPECT_NE(callback, nullptr);
                    if (on_register) {
                        on_register();
                    }
                },
                [this](NativeCallback callback) {
                    ++cue_callbacks;
                    EXPECT_NE(callback, nullptr);
                },
                [this] { ++flushes; }, [this] { ++notices; }};
    }
};

inline fw::HostConfig configured_host() {
    std::ifstream file(MORVI_CONFIG_FILE);
    std::stringstream text;
    text << file.rdbuf();
    // The asset and data paths are fixed strings, so the resulting configuration does not depend
    // on the machine running the tests.
    return host_config(parse_app_config(text.str()), "/assets", "", "/data");
}

inline const RunFiles kRunFiles = run_files("/home/u/Diagnostics", "20261210-174322");

// The shell registered on a fake host with the configured main window, a recording engine and
// the run-event handler, the way the application starts.
class Shell : public ::testing::Test {
  protected:
    explicit Shell(fw::HostConfig config = configured_host()) : host(std::move(config)) {}

    void start(const std::string& language = "de") {
        register_shell(host, language, kRunFiles, started_at, platform());
        host.start([this](fw::RunEvent& event) {
            // Flushes requested by run events are added to the same counter as the engine link's
            // flushes, so a test sees one total for both.
            handle_run_event(host, event, [this] { ++engine.flushes; });
        });
    }

    ShellPlatform platform() {
        // The theme lambda reads dark_theme at each call, so a test can change it after start.
        return {engine.link(), [this] { return dark_theme; }, handle_menu,
                [] { return std::make_unique<cue::RecordingCuePanel>(); }};
    }

    const fw::FakeHost::Window& main() { return *host.window("main"); }
    std::string text_of(const std::string& id) { return host.menu_item(id)->text; }
    bool enabled(const std::string& id) { return host.menu_item(id)->enabled; }

    fw::FakeHost host;
    RecordingEngine engine;
    bool dark_theme = false;
    MenuAction handle_menu;
    // A known instant, 42 seconds after the clock's zero, that tests can compare reported times
    // with.
    const MonotonicInstant started_at = MonotonicInstant{} + std::chrono::seconds(42);
};

}  // namespace morvi::test
