/*
 * Drives the supervisor one pass at a time on records owned by the fixture, with a clock the test
 * advances, a fixed local time, and hooks that record status texts and window questions. The tests
 * cover the page heartbeat silence that leads to an interruption, the eight-second limit on the
 * approach flag, the status line picked from engine state, camera flags, frame ages and tracking
 * issue, and the CSV rows written while diagnostics are on. Each tick() moves the clock by one
 * second before the pass, so the frame times the tests set are measured against that later
 * instant.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/csv_columns.h"
#include "diagnostics/diagnostics_files.h"
#include "main/diagnostics/row_fields.h"
#include "supervision/supervisor.h"
#include "support/environment_fixture.h"

namespace morvi::supervision {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Column 6 of every row must repeat this commit text unchanged.
constexpr char kSha[] = "0123456789abcdef0123456789abcdef01234567";

// The supervisor on records of its own, a clock the test moves, the tray's status texts and the
// window questions recorded, and the run's CSV in a home folder of the test's own.
class SupervisorTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so home_ comes before spike_, which uses its
    // path and kStart, and supervisor_ comes last, after every record and field its hooks refer
    // to.
    SupervisorTest()
        : spike_(home_.path() / "morvi-alpha-log-20261210-174322.csv", kStart),
          supervisor_(
              SupervisedRecords{spike_, page_, native_, samples_},
              SupervisionHooks{[this](const std::string& text) { statuses_.push_back(text); },
                               [this] {
                                   // Both window hooks count their calls, so a test can show that
                                   // diagnostics off never asks them.
                                   ++window_questions_;
                                   return main_visible_;
                               },
                               [this] {
                                   ++window_questions_;
                                   return main_minimized_;
                               },
                               [this] { return now_; },
                               [] {
                                   // A fixed local time with 123 ms and a 3600 s offset, which the
                                   // first column writes as 2026-12-10T17:43:22.123+01:00.
                                   return diagnostics::LocalTime{2026, 12, 10,          17,
                                                                 43,   22, 123'000'000, 3600};
                               }},
              diagnostics::BuildColumns{"0.2.2", kSha}) {}

    // One pass one second after the previous one; the status texts it showed.
    std::vector<std::string> tick() {
        // The clock moves before the pass, so a frame time set to now_ + 1s - 8s is exactly 8 s
        // old when the pass reads it.
        now_ += 1s;
        // Cleared first, so the returned list holds only this pass's texts.
        statuses_.clear();
        supervisor_.supervise_once();
        return statuses_;
    }

    void page_reports(bool running, bool paused) {
        page_.running = running;
        page_.paused = paused;
    }

    // Diagnostics on with the header written, as the switch leaves them.
    void switch_diagnostics_on() {
        // The folder is created only here, which lets the diagnostics-off test check that home_
        // never appears.
        fs::create_directories(home_.path());
        std::ofstream(spike_.csv_log_path, std::ios::binary) << diagnostics::csv_header();
        spike_.logging = true;
    }

    std::vector<std::string> csv_lines() const {
        std::ifstream in(spike_.csv_log_path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Re-reads the file, so it always returns the row of the latest pass.
    std::vector<std::string> last_row() const { return test::row_fields(csv_lines().back()); }

    static constexpr MonotonicInstant kStart{1000s};
    test::TestHome home_;
    SpikeState spike_;
    AlphaUiState page_;
    NativeState native_;
    DiagnosticState samples_;
    std::vector<std::string> statuses_;
    std::optional<bool> main_visible_ = true;
    std::optional<bool> main_minimized_ = false;
    int window_questions_ = 0;
    MonotonicInstant now_ = kStart;
    Supervisor supervisor_;
};

const std::vector<std::string> kNothing;
// Shown on every silent pass from the twelfth on, while the return to "aktiv" is shown only once.
const std::vector<std::string> kInterrupted{"Status: Erkennung unterbrochen"};
const std::vector<std::string> kActiveAgain{"Status: aktiv"};

TEST_F(SupervisorTest, APageWithoutHeartbeatIsInterruptedOnItsTwelfthSilentSecond) {
    page_reports(true, false);
    // With tick_count at 0, seconds 1 to 11 of silence pass quietly, and the twelfth sets
    // interrupted.
    for (int second = 1; second <= 11; ++second) {
        EXPECT_EQ(tick(), kNothing) << "second " << second;
        EXPECT_FALSE(page_.interrupted.load());
    }
    for (int second = 12; second <= 14; ++second) {
        EXPECT_EQ(tick(), kInterrupted) << "second " << second;
        EXPECT_TRUE(page_.interrupted.load());
    }
    // One heartbeat ends the interruption. The supervisor takes the count back to 0, so it is set
    // again for the next pass to see a heartbeat.
    spike_.tick_count = 1;
    EXPECT_EQ(tick(), kActiveAgain);
    EXPECT_FALSE(page_.interrupted.load());
    spike_.tick_count = 1;
    EXPECT_EQ(tick(), kNothing) << "shown once";
    EXPECT_EQ(tick(), kNothing) << "the silence starts counting again";
}

TEST_F(SupervisorTest, AHeartbeatOrAPauseResetsTheSilence) {
    page_reports(true, false);
    for (int second = 1; second <= 11; ++second) {
        static_cast<void>(tick());
    }
    // Three heartbeats on the twelfth second reset the silence, so the next eleven silent seconds
    // stay quiet again.
    spike_.tick_count = 3;
    EXPECT_EQ(tick(), kNothing);
    EXPECT_EQ(spike_.tick_count.load(), 0u) << "the heartbeats are taken";
    for (int second = 1; second <= 11; ++second) {
        EXPECT_EQ(tick(), kNothing);
    }
    // A paused page also restarts the count: eleven more silent seconds pass unpaused before the
    // twelfth interrupts.
    page_reports(true, true);
    EXPECT_EQ(tick(), kNothing) << "paused";
    page_reports(true, false);
    for (int second = 1; second <= 11; ++second) {
        EXPECT_EQ(tick(), kNothing);
    }
    EXPECT_EQ(tick(), kInterrupted);
    // Interrupted, then paused: no "aktiv", since the page does not run unpaused.
    page_reports(true, true);
    EXPECT_EQ(tick(), kNothing);
    // The pause still clears interrupted, only without showing a text.
    EXPECT_FALSE(page_.interrupted.load());
}

TEST_F(SupervisorTest, TheEngineDetectionHasNoPageHeartbeatToMiss) {
    page_reports(true, false);
    native_.running = true;
    native_.engine_state = 3;  // paused: the engine state's own text stays
    // A flag that is already set is cleared on the first pass without a text, and it stays clear
    // through 20 s without any heartbeat.
    page_.interrupted = true;
    for (int second = 1; second <= 20; ++second) {
        EXPECT_EQ(tick(), kNothing) << "second " << second;
        EXPECT_FALSE(page_.interrupted.load());
    }
}

TEST_F(SupervisorTest, AnAnalysedFrameOlderThanEightSecondsEndsTheApproachFlag) {
    switch_diagnostics_on();
    native_.running = true;
    native_.engine_state = 2;
    native_.hint_active = true;
    native_.last_frame_at.set(now_ + 1s - 8s);  // exactly 8.000 s old at the next pass
    static_cast<void>(tick());
    EXPECT_TRUE(native_.hint_active.load());
    EXPECT_FALSE(native_.tracking_uncertain.load());
    // Columns 53 and 54 hold hint_active and tracking_uncertain, and column 35 holds the
    // analysed-frame age in ms. At exactly 8000 ms the hint is kept, so only an age above 8 s ends
    // it.
    EXPECT_EQ(last_row().at(53), "true");
    EXPECT_EQ(last_row().at(54), "false");
    EXPECT_EQ(last_row().at(35), "8000");

    // At 8500 ms the hint ends and tracking turns uncertain, and the row of that same pass already
    // shows the new flags.
    native_.last_frame_at.set(now_ + 1s - 8500ms);
    static_cast<void>(tick());
    EXPECT_FALSE(native_.hint_active.load());
    EXPECT_TRUE(native_.tracking_uncertain.load());
    EXPECT_EQ(last_row().at(53), "false");
    EXPECT_EQ(last_row().at(54), "true");
    EXPECT_EQ(last_row().at(35), "8500");
}

TEST_F(SupervisorTest, WithoutAnyAnalysedFrameTheFlagsAreResetEverySecondAlsoWhenStopped) {
    // A missing analysed frame counts as too old even while detection is stopped, so each pass
    // forces the hint off and uncertain on.
    native_.hint_active = true;
    static_cast<void>(tick());
    EXPECT_FALSE(native_.hint_active.load());
    EXPECT_TRUE(native_.tracking_uncertain.load());
    native_.hint_active = true;
    native_.tracking_uncertain = false;
    // The reset itself shows no status text.
    EXPECT_EQ(tick(), kNothing);
    EXPECT_FALSE(native_.hint_active.load());
    EXPECT_TRUE(native_.tracking_uncertain.load());
}

TEST_F(SupervisorTest, WhileDetectionRunsTheStatusLineFollowsFramesFlagsAndIssue) {
    struct Case {
        std::int32_t engine_state;
        std::int32_t device_flags;
        std::optional<std::chrono::milliseconds> frame_age;
        std::optional<std::chrono::milliseconds> raw_frame_age;
        std::int32_t issue;
        std::string text;
    };
    // Over 3000 ms, a stale analysed frame with fresh camera frames reads as waiting for analysis,
    // and stale camera frames read as waiting for images. Device flags 0 mean not connected, and 2
    // or 3 mean resting; tracking issues 1 to 3 refine only state 2.
    const std::vector<Case> cases{
        {2, 1, 100ms, 100ms, 0, "Erkennung: aktiv"},
        {2, 1, 3000ms, 3000ms, 0, "Erkennung: aktiv"},
        {2, 1, 100ms, 100ms, 1, "Erkennung: Gesicht ausrichten"},
        {2, 1, 100ms, 100ms, 2, "Erkennung: Handpunkte unsicher"},
        {2, 1, 100ms, 100ms, 3, "Erkennung: Analyse wird wiederholt"},
        {2, 3, 100ms, 100ms, 0, "Kamera ruht – Laptop öffnen und warten"},
        {2, 0, 100ms, 100ms, 0, "Kamera nicht verbunden"},
        {2, 1, 4000ms, 100ms, 0, "Erkennung: wartet auf Auswertung"},
        {2, 1, 3001ms, 3000ms, 3, "Erkennung: wartet auf Auswertung"},
        {2, 1, 4000ms, 4000ms, 0, "Erkennung: wartet auf Kamerabilder"},
        {9, 1, std::nullopt, std::nullopt, 0, "Erkennung: wartet auf Kamerabilder"},
        {9, 1, std::nullopt, 100ms, 0, "Erkennung: wartet auf Auswertung"},
        {9, 2, std::nullopt, std::nullopt, 0, "Kamera ruht – Laptop öffnen und warten"},
        {9, 0, std::nullopt, std::nullopt, 0, "Kamera nicht verbunden"},
    };
    native_.running = true;
    for (const Case& c : cases) {
        native_.engine_state = c.engine_state;
        native_.device_flags = c.device_flags;
        native_.tracking_issue = c.issue;
        // Ages are set against now_ + 1s, the time tick() moves to before the pass.
        const MonotonicInstant next = now_ + 1s;
        native_.last_frame_at.set(c.frame_age ? std::optional(next - *c.frame_age) : std::nullopt);
        native_.last_raw_frame_at.set(c.raw_frame_age ? std::optional(next - *c.raw_frame_age)
                                                      : std::nullopt);
        EXPECT_EQ(tick(), std::vector<std::string>{c.text})
            << "state " << c.engine_state << ", flags " << c.device_flags << ", issue " << c.issue;
    }
}

TEST_F(SupervisorTest, OtherEngineStatesAndStoppedDetectionKeepTheirText) {
    native_.device_flags = 1;
    native_.last_frame_at.set(now_);
    native_.last_raw_frame_at.set(now_);
    native_.engine_state = 2;
    EXPECT_EQ(tick(), kNothing) << "detection not started";
    native_.running = true;
    // Detection that has not started, and these engine states while running, leave the status line
    // as it is.
    for (const std::int32_t state : {0, 1, 3, 4, 5, 6, 8, 10, 11}) {
        native_.engine_state = state;
        EXPECT_EQ(tick(), kNothing) << "state " << state;
    }
}

TEST_F(SupervisorTest, DiagnosticsOffTouchesNoFileAndAsksNoWindow) {
    page_reports(true, false);
    native_.running = true;
    native_.engine_state = 2;
    for (int second = 1; second <= 3; ++second) {
        EXPECT_EQ(tick().size(), 1u) << "the status line still follows";
    }
    // With diagnostics off, the home folder is never created and neither window hook is called.
    EXPECT_FALSE(fs::exists(home_.path()));
    EXPECT_EQ(window_questions_, 0);
}

TEST_F(SupervisorTest, EachPassWritesOneRowOfTheRunWhileDiagnosticsAreOn) {
    switch_diagnostics_on();
    // The first row records these page values: hidden, not focused, and two heartbeats, which the
    // pass takes back to 0.
    spike_.visibility.set("hidden");
    spike_.has_focus = false;
    spike_.tick_count = 2;
    static_cast<void>(tick());

    DiagnosticSample sample;
    sample.sequence = 6;
    // The sample arrives 750 ms after the first pass's time, and the second pass runs at +1 s, so
    // column 9 reads 250 ms.
    samples_.newest.set(ReceivedDiagnosticSample{sample, now_ + 750ms});
    // When the window state cannot be read, columns 7 and 8 say unknown.
    main_visible_ = std::nullopt;
    main_minimized_ = std::nullopt;
    static_cast<void>(tick());

    const std::vector<std::string> lines = csv_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0] + "\n", diagnostics::csv_header());
    const std::vector<std::string> first = test::row_fields(lines[1]);
    const std::vector<std::string> second = test::row_fields(lines[2]);
    ASSERT_EQ(first.size(), diagnostics::kCsvColumnCount);
    ASSERT_EQ(second.size(), diagnostics::kCsvColumnCount);
    const std::vector<std::string> first_page(first.begin(), first.begin() + 11);
    // Columns 0 to 10 are local time, a count that goes 1 then 2 across the passes, heartbeats
    // taken, visibility, focus, version, commit, main visible, main minimised, sample age (-1
    // without a sample) and sample sequence (0).
    EXPECT_EQ(first_page,
              (std::vector<std::string>{"2026-12-10T17:43:22.123+01:00", "1", "2", "hidden",
                                        "false", "0.2.2", kSha, "true", "false", "-1", "0"}));
    EXPECT_EQ(second.at(1), "2");
    EXPECT_EQ(second.at(2), "0");
    EXPECT_EQ(second.at(7), "unknown");
    EXPECT_EQ(second.at(8), "unknown");
    EXPECT_EQ(second.at(9), "250");
    EXPECT_EQ(second.at(10), "6");
    EXPECT_EQ(second.at(59), "0.0") << "the performance record starts column 60";
    // Column 62 is the performance record's fourth value, the profile, which is 3 in a fresh
    // record.
    EXPECT_EQ(second.at(62), "3");
    // Column 94 is the performance record's last value, the first analysis time, which is empty
    // while unset.
    EXPECT_EQ(second.at(94), "");
}

TEST_F(SupervisorTest, AVisibilityTextWithCommaAndLineFeedKeepsTheRowWhole) {
    switch_diagnostics_on();
    // The comma and line feed are dropped rather than quoted, so the row stays on one line with
    // its full column count.
    spike_.visibility.set("hid,den\nnow");
    static_cast<void>(tick());
    const std::vector<std::string> lines = csv_lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> row = test::row_fields(lines[1]);
    ASSERT_EQ(row.size(), diagnostics::kCsvColumnCount);
    EXPECT_EQ(row.at(3), "hiddennow");
}

}  // namespace
}  // namespace morvi::supervision
