#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cue/cue_commands.h"
#include "cue/cue_controller.h"
#include "cue/fake/recording_cue_panel.h"
#include "cue/fake/recording_hint_log.h"
#include "cue/fake/virtual_cue_time.h"
#include "fw/fake/fake_host.h"
#include "state/hint_window_state.h"
#include "windows/hint_overlay.h"
#include "windows/main_window.h"

namespace morvi::cue::test {

using std::chrono::milliseconds;

struct Desktop {
    bool overlay = true;          // the window "hint-overlay" exists
    bool overlay_listens = true;  // its page may receive events
};

inline fw::HostConfig host_with(const Desktop& desktop) {
    fw::HostConfig config;
    fw::WindowOptions main;
    main.label = kMainWindow;
    config.windows.push_back(main);
    std::vector<std::string> listeners{kMainWindow};
    if (desktop.overlay) {
        config.windows.push_back(hint_overlay_options());
        if (desktop.overlay_listens) {
            listeners.emplace_back(kHintOverlay);
        }
    }
    config.access.grant(listeners, {fw::Permission::listen_events});
    return config;
}

// The cue controller on a fake host with a main window and the overlay window, a recording cue
// panel and cue log, and virtual time. Cues start off, as after start-up; the test thread is the
// UI thread.
class CueFixture : public ::testing::Test {
  protected:
    explicit CueFixture(Desktop desktop = {}) : host(host_with(desktop)) {
        host.start();
        host.place_on_monitor(kMainWindow, fw::Rect{1920, 0, 2560, 1440});
        auto owned_panel = std::make_unique<RecordingCuePanel>();
        auto owned_log = std::make_unique<RecordingHintLog>();
        auto owned_time = std::make_unique<VirtualCueTime>();
        panel = owned_panel.get();
        log = owned_log.get();
        time = owned_time.get();
        cues = std::make_unique<CueController>(host, state, std::move(owned_panel),
                                               std::move(owned_log), std::move(owned_time));
    }

    // Cues on, drawn by the overlay page, as the main page's settings push leaves them.
    void enable_web_cues() {
        state.cues_enabled = true;
        state.native_renderer = false;
    }

    // Lets every thread and every task for the UI thread run, without moving time.
    void settle() {
        for (;;) {
            time->wait_idle();
            if (host.pump() == 0 && !time->busy()) {
                return;
            }
        }
    }
    // Moves virtual time to `ms` after the start, waking each sleeper when it is due.
    void run_until(std::int64_t ms) {
        settle();
        while (time->wake_next(CueTime::Instant{} + milliseconds(ms))) {
            settle();
        }
        settle();
    }
    std::int64_t now_ms() { return time->elapsed().count(); }

    std::uint64_t show_web_cue(const std::string& style = "soft-focus") {
        EXPECT_TRUE(cues->display_visual_hint(style, 2, false, 1000).ok());
        settle();
        return state.revision;
    }

    const fw::FakeHost::Window& overlay() { return *host.window(kHintOverlay); }
    std::vector<std::pair<std::string, std::string>> events() { return overlay().events; }
    // The levels sent for a revision, in order.
    std::vector<double> levels(std::uint64_t revision) {
        std::vector<double> found;
        for (const auto& [event, payload] : events()) {
            if (event != "morvi:hint-level") {
                continue;
            }
            const auto level = nlohmann::json::parse(payload);
            if (level.at("revision") == revision) {
                found.push_back(level.at("level").get<double>());
            }
        }
        return found;
    }
    std::vector<std::string> lines() { return log->lines(); }

    HintWindowState state{"/run/cues.log"};
    fw::FakeHost host;
    RecordingCuePanel* panel = nullptr;
    RecordingHintLog* log = nullptr;
    VirtualCueTime* time = nullptr;
    // Last: destroyed first, which stops its threads while the host still exists.
    std::unique_ptr<CueController> cues;
};

}  // namespace morvi::cue::test
