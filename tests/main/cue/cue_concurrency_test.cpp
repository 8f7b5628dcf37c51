/*
 * Stress test of the cue controller with its real time source. Display, ready, complete, fade and
 * cancel calls are interleaved over twelve rounds while the fake host is pumped, so fade and timer
 * threads post into the UI thread as they run. Afterwards the overlay's events are checked: every
 * level must lie in 0 to 1 and the cancel payloads must strictly rise. Every hint log line must
 * start with rev=.
 */
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cue/cue_commands.h"
#include "cue/cue_controller.h"
#include "cue/fake/recording_cue_panel.h"
#include "cue/fake/recording_hint_log.h"
#include "cue/system_cue_time.h"
#include "main/cue/cue_fixture.h"

namespace morvi::cue::test {
namespace {

// Outlives the controller, so its lines can be read once every thread has been joined.
class ForwardedLog final : public HintLog {
  public:
    explicit ForwardedLog(HintLog& target) : target_(target) {}
    void append(std::uint64_t revision, std::string_view message) override {
        target_.append(revision, message);
    }

  private:
    HintLog& target_;
};

// Real fade and timer threads against the UI thread: cues, readies, completes, fades and
// cancels overlap while levels stream and hides are decided.
TEST(CueThreads, OverlappingFadesAndCancelsKeepEveryEventWholeAndInOrder) {
    // Shared with the controller, which raises its revision on each display; the loop reads it
    // back from here.
    HintWindowState state{"/run/cues.log"};
    fw::FakeHost host(host_with(Desktop{}));
    host.start();
    RecordingHintLog log;
    auto cues = std::make_unique<CueController>(host, state, std::make_unique<RecordingCuePanel>(),
                                                std::make_unique<ForwardedLog>(log),
                                                std::make_unique<SystemCueTime>());
    // Pumps the host about once a millisecond for the given span, so work posted from other
    // threads is handled while those threads still run.
    auto pump_for = [&host](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            host.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());
    EXPECT_TRUE(alpha_hint_renderer(*cues, false).ok());
    EXPECT_TRUE(cues->store_blur_animation(BlurAnimation{4.0, 150, 150}).ok());
    // The pauses vary per round, 20 to 41 ms after ready and 0 to 10 ms after the fade, so
    // completes, fades and cancels land at shifting points. ready alternates its flag, and a
    // cancel follows rounds 0, 3, 6 and 9.
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(cues->display_visual_hint("soft-focus", 2, false, 1000).ok());
        // The revision just displayed; every later call in the round targets this cue.
        const std::uint64_t revision = state.revision;
        ASSERT_TRUE(cues->ready_visual_hint(revision, round % 2 == 0).ok());
        pump_for(std::chrono::milliseconds(20 + 7 * (round % 4)));
        cues->complete_visual_hint(revision, false);
        cues->fade_overlay_level(revision, "in", 60, false, 1.0);
        pump_for(std::chrono::milliseconds(5 * (round % 3)));
        if (round % 3 == 0) {
            cues->cancel_visual_hint();
        }
    }
    pump_for(std::chrono::milliseconds(300));
    cues.reset();  // joins every fade and timer thread
    host.pump();   // what they posted last finds the controller gone and does nothing

    std::uint64_t last_cancel = 0;
    for (const auto& [event, payload] : host.window(kHintOverlay)->events) {
        const auto value = nlohmann::json::parse(payload);
        if (event == "morvi:hint-level") {
            EXPECT_GE(value.at("level").get<double>(), 0.0);
            EXPECT_LE(value.at("level").get<double>(), 1.0);
        } else if (event == "morvi:hint-cancel") {
            EXPECT_GT(value.get<std::uint64_t>(), last_cancel);
            last_cancel = value.get<std::uint64_t>();
        }
    }
    EXPECT_EQ(last_cancel, 15u) << "the renderer change and every third round";
    for (const std::string& line : log.lines()) {
        // rfind from position 0 can only match at the start, so this checks for a prefix.
        EXPECT_EQ(line.rfind("rev=", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace morvi::cue::test
