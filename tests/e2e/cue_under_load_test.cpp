// The default cue on a busy machine, followed on the screen reading by reading over a page of
// text: its blur rises with its level, and its end passes through its levels. Part of the
// visibility program (morvi_e2e_cue_visibility), run as e2e_cue_under_load.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "cue_visibility_fixture.h"

namespace morvi::test {
namespace {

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
    const std::vector<int> rows = tracked_rows(DisplayHeight(display_.get(), 0));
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
        // Of the screen, from where; and of the level the program gave the panel: a fall on the
        // screen far steeper than that one is the compositing manager's.
        double steepest = 0;
        double steepest_from = 0;
        double steepest_level = 0;
        for (std::size_t i = 1; i < readings.size(); ++i) {
            const double from = readings[i - 1].change / peak;
            const double to = readings[i].change / peak;
            if (readings[i].seconds - readings[i - 1].seconds > 0.1) {
                continue;
            }
            steepest_from = from - to > steepest ? from : steepest_from;
            steepest = std::max(steepest, from - to);
            steepest_level = std::max(steepest_level, readings[i - 1].level - readings[i].level);
            EXPECT_FALSE(from > 0.5 && to <= 0.1)
                << "cue " << cue << ": from " << from << " of its peak to " << to << ", "
                << readings[i].seconds << " s after the panel showed";
        }
        std::ostringstream line;
        line << std::fixed << std::setprecision(2) << "every core busy, the end of cue " << cue
             << ": " << readings.size() << " readings; the steepest fall between two at most "
             << "0.1 s apart is " << percent(steepest) << " of the peak, from "
             << percent(steepest_from) << "; of the panel's level " << steepest_level;
        report(line.str());
    }
}

}  // namespace
}  // namespace morvi::test
