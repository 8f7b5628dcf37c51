// The fixture of the tests that measure on the screen whether and how the default cue is seen:
// the application's test build on a simulated webcam, a hand at the mouth bringing each cue.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filmed_scene.h"
#include "luminance_measures.h"
#include "main/fw/integration/desktop_view.h"
#include "pages/integration/main_page_app.h"
#include "screen_capture.h"
#include "support/busy_cores.h"
#include "support/screen_backdrop.h"
#include "support/window_opacity.h"

namespace morvi::test {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// How long a cue may take on a busy machine (the camera's start: kCameraPatience). The limit only
// catches a hang.
constexpr seconds kPatience{60};

// The screen just before a cue and at its peak.
struct CueAtPeak {
    ScreenPicture before;
    ScreenPicture peak;
};

// A few rows, from the top edge to the bottom one, that follow a cue's course quickly.
inline std::vector<int> tracked_rows(int height) {
    std::vector<int> rows;
    for (int row = 0; row < 16; ++row) {
        rows.push_back(2 + row * (height - 5) / 15);
    }
    return rows;
}

inline std::string percent(double share) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << share * 100 << " %";
    return text.str();
}

class CueVisibility : public MainPageApp {
  protected:
    void prepare_home() override {
        scene_ = std::make_unique<FilmedScene>(home_ / "scene");
        scene_->film("face");
        // The probe inherits the variable: the simulated camera films what the file names.
        setenv("MORVI_SIMULATED_CAMERA_SCENE", scene_->control().c_str(), 1);
        std::filesystem::create_directories(artefacts);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // One file a test: the tests of a suite would otherwise write over each other's.
        figures_.open(artefacts /
                      (std::string(test->test_suite_name()) + "." + test->name() + ".txt"));
    }

    // Prints a measured figure and keeps it in the artefact folder.
    void report(const std::string& line) {
        std::cout << line << '\n';
        figures_ << line << '\n';
    }

    // Starts detection from the focus view's button once the page has booted with the shortest
    // reaction delay a user can choose (which only shortens the wait for each cue), and waits
    // until the detector sees the face.
    bool start_detection() {
        return load_with({{"morvi.onboarding.v1", "done"},
                          {"morvi.reaction-speed.migrated.v2", "1"},
                          {"morvi.settings.v3", R"({"customDelay":true,"delay":0.5})"}}) &&
               click("focusTab") &&
               eventually([&] { return run("String(primaryAction.disabled)") == "false"; },
                          kCameraPatience) &&
               click("primaryAction") &&
               eventually([&] { return run("document.body.dataset.ring") == "active"; },
                          kCameraPatience);
    }

    // Moves the settings' strength slider as the user does and waits until the shell has taken
    // the new strength (the page stores it only then).
    bool set_intensity(int intensity) {
        const std::string value = std::to_string(intensity);
        return run("(r => { r.value = '" + value +
                   "'; r.dispatchEvent(new Event('change')); return 'moved'; })"
                   "(document.getElementById('hintIntensity'))") == "moved" &&
               eventually([&] {
                   return run("String(JSON.parse(localStorage.getItem('morvi.settings.v3') || "
                              "'{}').intensity)") == value;
               });
    }

    std::optional<ScreenPicture> screen() { return capture_screen(display_.get()); }

    // Whether the screen shows the backdrop's picture (every eighth pixel of every eighth row).
    static bool shows(const ScreenPicture& screen, const ScreenPicture& backdrop) {
        for (int y = 0; y < screen.height; y += 8) {
            for (int x = 0; x < screen.width; x += 8) {
                if (std::abs(luminance(screen.at(x, y)) - luminance(backdrop.at(x, y))) > 1) {
                    return false;
                }
            }
        }
        return true;
    }

    // Once the screen shows the backdrop, a hand at the mouth until the cue has passed its peak,
    // then the face until the cue has ended and the engine has seen the hand leave, so that the
    // next hand brings the next cue. The screen is pictured before the hand and as often as it can
    // be while the cue shows: the picture furthest from the one before is its peak.
    std::optional<CueAtPeak> cue_over(const ScreenBackdrop& backdrop) {
        std::optional<ScreenPicture> before = bring_cue(backdrop);
        if (!before) {
            return std::nullopt;
        }
        CueAtPeak cue{*before, *before};
        const std::vector<int> tracked = tracked_rows(cue.before.height);
        const ScreenPicture rows_before = cue.before.rows(tracked);
        double strongest_rows = 0;
        double strongest = 0;
        const auto shown_at = Clock::now();
        auto peak_at = shown_at;
        int pictures = 0;
        // Followed until the panel has gone: a busy machine may stall the cue's rise for a while,
        // and a frame may flicker on its way.
        for (;;) {
            const bool shown = desktop_.shown_cue_panel() != 0;
            const std::optional<ScreenPicture> rows = capture_screen_rows(display_.get(), tracked);
            if (!rows) {
                ADD_FAILURE() << "the screen cannot be read";
                break;
            }
            const double change = mean_change(rows_before, *rows, 1);
            strongest_rows = std::max(strongest_rows, change);
            // At or near the strongest the rows have shown: the whole screen is pictured again
            // for as long as the cue holds there, so that one picture at least falls in the hold
            // however long each takes on a busy machine.
            if (change > 0 && change >= strongest_rows * 0.98) {
                if (std::optional<ScreenPicture> now = screen()) {
                    ++pictures;
                    if (const double whole = mean_change(cue.before, *now, 4); whole > strongest) {
                        strongest = whole;
                        peak_at = Clock::now();
                        cue.peak = std::move(*now);
                    }
                }
            }
            if (!shown || Clock::now() - shown_at > kPatience) {
                break;
            }
        }
        std::cout << "the peak pictured "
                  << std::chrono::duration_cast<milliseconds>(peak_at - shown_at).count()
                  << " ms after the panel showed, in " << pictures << " pictures\n";
        let_cue_go();
        return cue;
    }

    // Once the screen shows the backdrop, a hand at the mouth until the cue panel shows; the
    // screen just before the hand.
    std::optional<ScreenPicture> bring_cue(const ScreenBackdrop& backdrop) {
        std::optional<ScreenPicture> before;
        if (!eventually([&] {
                before = screen();
                return before && shows(*before, backdrop.picture());
            })) {
            ADD_FAILURE() << "the screen does not show the backdrop";
            return std::nullopt;
        }
        scene_->film("hand-at-mouth");
        if (!scene_->await_delivery()) {
            ADD_FAILURE() << "the camera did not film the hand";
            return std::nullopt;
        }
        if (!eventually([&] { return desktop_.shown_cue_panel() != 0; }, kCameraPatience)) {
            ADD_FAILURE() << "no cue panel came; the page's cue flag is "
                          << run("document.body.dataset.hint").value_or("unread");
            return std::nullopt;
        }
        return before;
    }

    // The face again, until the cue has ended and the engine has seen the hand leave, so that the
    // next hand brings the next cue.
    void let_cue_go() {
        scene_->film("face");
        EXPECT_TRUE(eventually([&] { return desktop_.shown_cue_panel() == 0; }))
            << "the cue panel stayed";
        EXPECT_TRUE(eventually([&] { return run("document.body.dataset.hint") == "false"; },
                               kCameraPatience))
            << "the engine still sees the hand at the mouth";
    }

    void keep(const CueAtPeak& cue, const std::string& name) {
        EXPECT_TRUE(save_png(cue.before, artefacts / (name + "-before.png"))) << name;
        EXPECT_TRUE(save_png(cue.peak, artefacts / (name + "-peak.png"))) << name;
    }

    std::unique_ptr<FilmedScene> scene_;
    DesktopView desktop_{std::filesystem::path(probe_program).filename().string()};
    std::unique_ptr<Display, int (*)(Display*)> display_{XOpenDisplay(nullptr), XCloseDisplay};
    std::ofstream figures_;
};

}  // namespace morvi::test
