// Whether the default cue is seen, measured on the screen as its user would see it: the
// application's test build on a simulated webcam, on a 1600 × 1000 screen with a window manager
// and a compositing manager, its settings as they come (the native renderer, soft focus at
// strength 2; strength 1 once too). Over each backdrop (white, mid grey, black, a page of small
// black text on white) a hand at the mouth brings a cue; the screen is pictured just before it and
// at its peak, and the change is measured in luminance (0 to 255): the share of the screen that
// moved by a number of levels, and how much of the text's fine detail was lost in the middle of
// the screen. Without a compositing manager the cue is a band along the edges, whose colour must
// stand out from white and from black. Every figure is printed and kept, with the pictures, in
// the artefact folder.
// Usage: morvi_e2e_cue_visibility <probe on the simulated camera> <artefact folder>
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
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Starting the camera loads the detector's models and waits for its first analysed frames; under
// the sanitizers on a busy machine that takes a while. The limits only catch a hang.
constexpr seconds kCameraPatience{90};
constexpr seconds kPatience{60};

// The screen just before a cue and at its peak.
struct CueAtPeak {
    ScreenPicture before;
    ScreenPicture peak;
};

std::string percent(double share) {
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
        // A few rows, from the top edge to the bottom one, follow the cue's course quickly.
        std::vector<int> tracked;
        for (int row = 0; row < 16; ++row) {
            tracked.push_back(2 + row * (cue.before.height - 5) / 15);
        }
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

// What one backdrop's cue must change on the screen: a share of at least a quarter of the screen
// moved by `levels`, or (levels 0) the middle half's fine detail lowered by `detail_drop`.
struct Backdrop {
    std::string name;
    ScreenBackdrop::Painter paint;
    int intensity;
    double levels;
    double detail_drop;
};

constexpr double kShareNeeded = 0.25;

TEST_F(CueVisibility, TheDefaultCueIsSeenOverWhiteGreyBlackAndText) {
    ASSERT_TRUE(x_.composited()) << "run beside a compositing manager";
    ASSERT_TRUE(start_detection()) << "detection did not start";
    const std::vector<Backdrop> backdrops = {
        {"white", plain_colour(1, 1, 1), 2, 16, 0},
        {"mid-grey", plain_colour(128 / 255.0, 128 / 255.0, 128 / 255.0), 2, 10, 0},
        {"black", plain_colour(0, 0, 0), 2, 16, 0},
        // A blur; a light veil alone lowers it only by its own share (about a sixth at strength 2).
        {"text", page_of_text(), 2, 0, 0.40},
        {"white", plain_colour(1, 1, 1), 1, 8, 0},
    };
    int intensity = 2;
    for (const Backdrop& backdrop : backdrops) {
        const std::string name = backdrop.name + "-strength-" + std::to_string(backdrop.intensity);
        if (backdrop.intensity != intensity) {
            ASSERT_TRUE(set_intensity(backdrop.intensity)) << name;
            intensity = backdrop.intensity;
        }
        const ScreenBackdrop window(backdrop.paint);
        const std::optional<CueAtPeak> cue = cue_over(window);
        ASSERT_TRUE(cue) << name;
        keep(*cue, name);

        const Area middle = middle_half(cue->before);
        const double detail_before = detail(cue->before, middle);
        const double detail_drop =
            detail_before > 0 ? 1 - detail(cue->peak, middle) / detail_before : 0;
        std::ostringstream line;
        line << std::fixed << std::setprecision(1) << name << ": screen changed by >= 8 levels "
             << percent(share_changed(cue->before, cue->peak, 8)) << ", >= 10 "
             << percent(share_changed(cue->before, cue->peak, 10)) << ", >= 16 "
             << percent(share_changed(cue->before, cue->peak, 16)) << "; at most "
             << largest_change(cue->before, cue->peak) << " levels; mean "
             << mean_change(cue->before, cue->peak, 1) << "; fine detail of the middle half "
             << (detail_drop >= 0 ? "fell" : "rose") << " by " << percent(std::abs(detail_drop));
        report(line.str());

        if (backdrop.levels > 0) {
            const double share = share_changed(cue->before, cue->peak, backdrop.levels);
            EXPECT_GE(share, kShareNeeded)
                << name << ": only " << percent(share) << " of the screen changed by "
                << backdrop.levels << " levels or more";
        } else {
            EXPECT_GE(detail_drop, backdrop.detail_drop)
                << name << ": the fine detail fell by only " << percent(detail_drop);
        }
    }
}

// One reading of a cue's course: when, at which level, and the fine detail of a band across the
// middle of the screen.
struct Reading {
    double seconds;
    double level;
    double detail;
};

using CueUnderLoad = CueVisibility;

// Of the fine detail the whole cue takes away, the most that may go between two readings a tenth of
// a second apart at half the cue's level or more: the fade in and a late picture's fade take away
// at most about a quarter in that time.
constexpr double kLargestDrop = 0.3;

// Over a page of text, the blur of the default cue rises with its level, also when every core is
// busy: between two readings close together, the fine detail never drops by much of what the
// whole cue takes away while the cue is already at half its level or more. Quiet, the cue still
// reaches its blurred look.
TEST_F(CueUnderLoad, TheBlurRisesWithTheLevelOnABusyMachine) {
    ASSERT_TRUE(x_.composited()) << "run beside a compositing manager";
    ASSERT_TRUE(start_detection()) << "detection did not start";
    const ScreenBackdrop text(page_of_text());
    // A band of rows across the middle: quick to read, and enough for the detail's neighbours.
    const int height = DisplayHeight(display_.get(), DefaultScreen(display_.get()));
    const int width = DisplayWidth(display_.get(), DefaultScreen(display_.get()));
    std::vector<int> band;
    for (int row = 0; row < 24; ++row) {
        band.push_back(height / 2 - 12 + row);
    }
    const Area middle{width / 4, 1, width / 2, static_cast<int>(band.size()) - 2};
    const auto follow = [&](std::vector<Reading>& readings) {
        const std::optional<ScreenPicture> before = bring_cue(text);
        if (!before) {
            return 0.0;
        }
        const auto shown_at = Clock::now();
        for (;;) {
            const Window panel = desktop_.shown_cue_panel();
            const double level = panel == 0 ? 0.0 : window_opacity(display_.get(), panel);
            const std::optional<ScreenPicture> rows = capture_screen_rows(display_.get(), band);
            if (panel == 0 || !rows || Clock::now() - shown_at > kPatience) {
                break;
            }
            readings.push_back({std::chrono::duration<double>(Clock::now() - shown_at).count(),
                                level, detail(*rows, middle)});
        }
        let_cue_go();
        return detail(before->rows(band), middle);
    };

    std::vector<Reading> quiet;
    const double sharp = follow(quiet);
    ASSERT_GT(sharp, 0) << "no cue came";
    double blurred = sharp;
    for (const Reading& r : quiet) {
        blurred = std::min(blurred, r.detail);
    }
    report("quiet: the fine detail of the middle falls by " + percent(1 - blurred / sharp) +
           " at the cue's peak");
    EXPECT_LE(blurred, 0.6 * sharp) << "quiet, the cue does not reach its blurred look";

    const BusyCores load;
    for (int cue = 1; cue <= 3; ++cue) {
        std::vector<Reading> readings;
        ASSERT_GT(follow(readings), 0) << "cue " << cue << " did not come";
        double worst = 0;
        double worst_level = 0;
        double first_blur_level = NAN;
        int pairs = 0;
        for (const Reading& r : readings) {
            if (std::isnan(first_blur_level) && (sharp - r.detail) / (sharp - blurred) >= 0.3) {
                first_blur_level = r.level;
            }
        }
        for (std::size_t i = 1; i < readings.size(); ++i) {
            const Reading& a = readings[i - 1];
            const Reading& b = readings[i];
            // Readings far apart tell more of this process's turns than of the cue's frames.
            if (b.seconds - a.seconds > 0.1 || a.level < 0.5) {
                continue;
            }
            ++pairs;
            const double drop = (a.detail - b.detail) / (sharp - blurred);
            if (drop > worst) {
                worst = drop;
                worst_level = a.level;
            }
        }
        std::ostringstream line;
        line
            << std::fixed << std::setprecision(2) << "every core busy, cue " << cue << ": "
            << readings.size() << " readings, " << pairs
            << " pairs at level 0.5 or more; the fine detail's largest drop between two of them is "
            << percent(worst) << " of the cue's whole, at level " << worst_level
            << "; a third of the blur first seen at level " << first_blur_level;
        report(line.str());
        EXPECT_LE(worst, kLargestDrop)
            << "cue " << cue << ": the blur switched in at level " << worst_level;
    }
}

// When, how far a few rows of the screen have changed toward the cue's peak, and the level the
// program had given the panel (0 once it has gone).
struct Shown {
    double seconds;
    double change;
    double level;
};

// Over a page of text with every core busy, the screen follows each cue down through its fade-out:
// between two readings a tenth of a second apart or closer, it never goes from more than half the
// cue's peak to clear (a tenth of it or less) in one step. Read until the screen is clear again,
// however long after the panel has gone the compositing manager shows it.
TEST_F(CueUnderLoad, TheCueEndsThroughItsLevelsOnABusyMachine) {
    ASSERT_TRUE(x_.composited()) << "run beside a compositing manager";
    ASSERT_TRUE(start_detection()) << "detection did not start";
    const ScreenBackdrop text(page_of_text());
    const int height = DisplayHeight(display_.get(), DefaultScreen(display_.get()));
    std::vector<int> rows;
    for (int row = 0; row < 16; ++row) {
        rows.push_back(2 + row * (height - 5) / 15);
    }
    const BusyCores load;
    for (int cue = 1; cue <= 3; ++cue) {
        const std::optional<ScreenPicture> before = bring_cue(text);
        ASSERT_TRUE(before) << "cue " << cue << " did not come";
        const ScreenPicture rows_before = before->rows(rows);
        const auto shown_at = Clock::now();
        std::vector<Shown> readings;
        std::optional<Clock::time_point> gone_at;
        double peak = 0;
        for (;;) {
            const Window panel = desktop_.shown_cue_panel();
            const double level = panel == 0 ? 0.0 : window_opacity(display_.get(), panel);
            const std::optional<ScreenPicture> now = capture_screen_rows(display_.get(), rows);
            ASSERT_TRUE(now) << "the screen cannot be read";
            const double change = mean_change(rows_before, *now, 1);
            peak = std::max(peak, change);
            readings.push_back(
                {std::chrono::duration<double>(Clock::now() - shown_at).count(), change, level});
            if (!gone_at && panel == 0) {
                gone_at = Clock::now();
                scene_->film("face");  // no next cue while this one's end is read
            }
            const bool clear = peak > 0 && change <= 0.02 * peak;
            if ((gone_at && (clear || Clock::now() - *gone_at > seconds(5))) ||
                Clock::now() - shown_at > kPatience) {
                break;
            }
        }
        let_cue_go();
        ASSERT_GT(peak, 0) << "cue " << cue << ": the screen never changed";
        double steepest = 0;
        double steepest_from = 0;
        double steepest_gap = 0;
        // The same of the level the program gave the panel: a fall on the screen far steeper
        // than that one is the compositing manager's.
        double steepest_level = 0;
        for (std::size_t i = 1; i < readings.size(); ++i) {
            const double from = readings[i - 1].change / peak;
            const double to = readings[i].change / peak;
            const double gap = readings[i].seconds - readings[i - 1].seconds;
            if (gap <= 0.1 && from - to > steepest) {
                steepest = from - to;
                steepest_from = from;
                steepest_gap = gap;
            }
            if (gap <= 0.1) {
                steepest_level =
                    std::max(steepest_level, readings[i - 1].level - readings[i].level);
            }
            EXPECT_FALSE(gap <= 0.1 && from > 0.5 && to <= 0.1)
                << "cue " << cue << ": from " << from << " of its peak to " << to << " in "
                << gap * 1000 << " ms, " << readings[i].seconds << " s after the panel showed";
        }
        std::ostringstream line;
        line << std::fixed << std::setprecision(2) << "every core busy, the end of cue " << cue
             << ": " << readings.size() << " readings; the steepest fall between two readings "
             << "at most 0.1 s apart is " << percent(steepest) << " of the peak, from "
             << percent(steepest_from) << ", in " << steepest_gap * 1000
             << " ms; of the panel's level " << steepest_level;
        report(line.str());
    }
}

using CueVisibilityWithoutCompositor = CueVisibility;

// No window can be translucent without a compositing manager: the cue is an opaque band along the
// screen's edges, which must stand out from white and from black.
TEST_F(CueVisibilityWithoutCompositor, TheBandStandsOutFromWhiteAndBlack) {
    ASSERT_FALSE(x_.composited()) << "run without a compositing manager";
    ASSERT_TRUE(start_detection()) << "detection did not start";
    const ScreenBackdrop white(plain_colour(1, 1, 1));
    const std::optional<CueAtPeak> cue = cue_over(white);
    ASSERT_TRUE(cue);
    keep(*cue, "band-over-white");

    const int w = cue->peak.width;
    const int h = cue->peak.height;
    // Two pixels in from each edge: inside the band from its first step on.
    const std::vector<std::pair<int, int>> band = {{2, 2},         {w - 3, 2},    {2, h - 3},
                                                   {w - 3, h - 3}, {w / 2, 2},    {w / 2, h - 3},
                                                   {2, h / 2},     {w - 3, h / 2}};
    double from_white = 255;
    double from_black = 255;
    std::ostringstream colours;
    for (const auto& [x, y] : band) {
        const std::uint32_t pixel = cue->peak.at(x, y);
        from_white = std::min(from_white, 255 - luminance(pixel));
        from_black = std::min(from_black, luminance(pixel));
        colours << " (" << ((pixel >> 16) & 0xff) << ", " << ((pixel >> 8) & 0xff) << ", "
                << (pixel & 0xff) << ")";
    }
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << "band over white: colours" << colours.str()
         << "; differs from white by at least " << from_white << " levels, from black by at least "
         << from_black;
    report(line.str());
    EXPECT_GE(from_white, 40) << "the band hardly differs from white";
    EXPECT_GE(from_black, 40) << "the band hardly differs from black";
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!morvi::test::take_probe_arguments(argc, argv)) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
