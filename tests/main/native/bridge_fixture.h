#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cue/fake/recording_cue_panel.h"
#include "fake_engine.h"
#include "main/support/shell_fixture.h"
#include "menus/tray_items.h"
#include "native/native_bridge.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/hint_window_state.h"
#include "state/menu_memory.h"
#include "state/native_state.h"

namespace morvi::test {

struct CueRequestRecord {
    std::string style;
    std::uint8_t intensity;
    bool held;
    std::uint64_t hold_ms;
};

// The shell started on a fake host with the engine on its own thread; the test thread is the UI
// thread and drains its queue by hand. The cue controller and the cue log are recorders, and the
// monotonic clock moves only when the test moves it.
class Bridge : public ::testing::Test {
  protected:
    Bridge() : host(configured_host()) {}

    void SetUp() override {
        ShellPlatform platform{engine.link(),
                               [] { return false; },
                               {},
                               hooks(),
                               [] { return std::make_unique<cue::RecordingCuePanel>(); }};
        register_shell(host, "de", kRunFiles, MonotonicInstant{}, std::move(platform));
        host.start();
        host.state<HintWindowState>().cues_enabled = true;
    }

    void TearDown() override { engine.settle(); }

    native_bridge::BridgeHooks hooks() {
        native_bridge::BridgeHooks hooks;
        hooks.request_cue = [this](fw::Host&, const std::string& style, std::uint8_t intensity,
                                   bool held, std::uint64_t hold_ms) {
            cue_requests.push_back({style, intensity, held, hold_ms});
            return refuse_cues ? fw::Status::failure("Unbekannte Hinweisvariante")
                               : fw::Status::success();
        };
        hooks.cue_log = [this](fw::Host&, std::uint64_t revision, const std::string& message) {
            cue_log.emplace_back(revision, message);
        };
        hooks.now = [this] { return now(); };
        return hooks;
    }

    MonotonicInstant now() const {
        return MonotonicInstant{} + std::chrono::milliseconds(clock_ms.load());
    }

    // Detection as the start command leaves it, without the engine's camera choice.
    void start_detection() {
        native().hint_active = false;
        native().snooze_until.set(std::nullopt);
        native().running = true;
    }

    // The engine delivers the events in order; then the UI thread runs what they posted.
    void deliver(std::initializer_list<std::tuple<std::int32_t, double, double>> events) {
        for (const auto& [code, a, b] : events) {
            engine.send(code, a, b);
        }
        engine.settle();
        host.pump();
    }
    void deliver(std::int32_t code, double a, double b = 0) { deliver({{code, a, b}}); }

    NativeState& native() { return host.state<NativeState>(); }
    Performance performance() { return native().performance.get(); }
    std::string status_line() { return host.menu_item(kStatusItem)->text; }
    bool enabled(const std::string& id) { return host.menu_item(id)->enabled; }

    // Outlive the host and the engine, whose callbacks reach them.
    std::vector<CueRequestRecord> cue_requests;
    std::vector<std::pair<std::uint64_t, std::string>> cue_log;
    bool refuse_cues = false;
    std::atomic<std::int64_t> clock_ms{3'600'000};

    fw::FakeHost host;
    FakeEngine engine;  // stopped before the host goes
};

}  // namespace morvi::test
