#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/command_clock.h"
#include "fw/fake/fake_host.h"
#include "main/commands/recording_engine.h"
#include "main/support/configured_host.h"
#include "state/diagnostic_state.h"
#include "state/native_state.h"
#include "state/spike_state.h"

namespace morvi::test {

inline const std::filesystem::path kCsvPath =
    "/home/u/.local/share/morvi/Diagnostics/morvi-alpha-log-20261210-174322.csv";

// A fake host with the application's configuration, the records the commands work on, a visible
// main window, a hidden overlay window, a recording engine and clocks the test sets.
class CommandFixture : public ::testing::Test {
  protected:
    CommandFixture() : host(configured_host()) {
        host.manage<NativeState>();
        host.manage<SpikeState>(kCsvPath, now);
        host.manage<DiagnosticState>();
        fw::WindowOptions main;
        main.label = "main";
        fw::WindowOptions overlay;
        overlay.label = "hint-overlay";
        overlay.visible = false;
        EXPECT_TRUE(host.create_window(main).ok());
        EXPECT_TRUE(host.create_window(overlay).ok());
    }

    commands::CommandClock clock() {
        return {[this] { return unix_ms; }, [this] { return now; }};
    }
    NativeState& native() { return host.state<NativeState>(); }
    static std::string answer(const fw::CommandResult& result) {
        return (result.ok() ? "" : "error: ") + result.text();
    }

    fw::FakeHost host;
    RecordingEngine engine;
    std::int64_t unix_ms = 1'700'000'000'000;
    MonotonicInstant now = MonotonicInstant{} + std::chrono::hours(5);
};

}  // namespace morvi::test
