/*
 * Drives the native bridge through the Bridge fixture with raw engine events, each a code and two
 * doubles. The results are checked in NativeState, the tray's status line and item states, the
 * performance record and the requested cues. Most tests call start_detection first, because only
 * telemetry is expected to be taken before detection runs. Some tests post with engine.send and
 * engine.settle and then call host.pump themselves. Doing so separates what the engine thread
 * handles from what the bridge later runs on the UI thread, which is where the stop and cue races
 * are checked.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "native/native_bridge.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

using test::Bridge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Without start_detection, frames, flags, counters and even a state event leave NativeState at its
// defaults: distance stays at -1 and the tray stays at "Status: bereit". Only the code-24
// telemetry reaches the performance record.
TEST_F(Bridge, BeforeDetectionStartsOnlyTelemetryIsTaken) {
    deliver({{1, 0.2, 1},
             {2, 0, 0},
             {4, 0, 0},
             {5, 0, 0},
             {19, 1, 1},
             {20, 1, 0},
             {3, 2, 0},
             {22, 12, 0},
             {24, 12.5, 80}});
    EXPECT_EQ(native().frames_total.load(), 0u);
    EXPECT_EQ(native().hints_total.load(), 0u);
    EXPECT_EQ(native().errors_total.load(), 0u);
    EXPECT_EQ(native().raw_frames_total.load(), 0u);
    EXPECT_EQ(native().face_frames_total.load(), 0u);
    EXPECT_EQ(native().inference_last_ms.load(), 0u);
    EXPECT_EQ(native().distance_milli.load(), -1);
    EXPECT_EQ(native().engine_state.load(), 0);
    EXPECT_FALSE(native().hint_active.load());
    EXPECT_FALSE(native().last_frame_at.get().has_value());
    EXPECT_TRUE(cue_requests.empty());
    EXPECT_EQ(status_line(), "Status: bereit");
    EXPECT_FALSE(enabled(kPauseItem));
    EXPECT_EQ(performance().cpuPercent, 12.5);
    EXPECT_EQ(performance().peakRssMb, 80);
}

TEST_F(Bridge, TelemetryWithAValueThatIsNotFiniteIsIgnoredWhole) {
    // A non-finite value in either slot drops the whole event. For example, code 24 with NaN cpu
    // also leaves peakRssMb at 0, and code 28 with NaN volume leaves soundEnabled false even
    // though its first value is 1.
    deliver({{24, kNaN, 80}, {24, 3, kInfinity}, {28, 1, kNaN}, {33, 7, -kInfinity}});
    const Performance taken = performance();
    EXPECT_EQ(taken.cpuPercent, 0);
    EXPECT_EQ(taken.peakRssMb, 0);
    EXPECT_FALSE(taken.soundEnabled);
    EXPECT_EQ(taken.reasonCounts[7], 0u);
}

TEST_F(Bridge, FramesCountAndStampWhileDetectionRuns) {
    start_detection();
    struct Case {
        double distance;
        std::int32_t milli;
    };
    // Distances follow distance_milli: -1 and non-finite values give the -1 marker, 1e30
    // saturates, and 0.0015 gives 2.
    for (const Case& c : {Case{-1, -1}, Case{0.12345, 123}, Case{0.0005, 1}, Case{0.0015, 2},
                          Case{kNaN, -1}, Case{kInfinity, -1}, Case{1e30, 2147483647}}) {
        deliver(1, c.distance, 2);
        EXPECT_EQ(native().distance_milli.load(), c.milli) << c.distance;
    }
    // All seven frames count, including those whose distance was invalid, and each stamps the
    // fixture clock.
    EXPECT_EQ(native().frames_total.load(), 7u);
    EXPECT_EQ(native().last_frame_at.get(), now());

    // Moving the clock on lets the raw-frame stamp below be told apart from the earlier frame
    // stamp.
    clock_ms += 250;
    // Of the three code-19 events, (1, 0) counts a face, (0, 2) counts a hand and (0, 0) counts
    // neither, giving one of each.
    deliver({{5, 0, 0},
             {5, 0, 0},
             {19, 1, 0},
             {19, 0, 2},
             {19, 0, 0},
             {2, 0, 0},
             {4, 0, 0},
             {6, 0, 0},
             {7, 0, 0},
             {8, 0, 0},
             {9, 0, 0},
             {10, 0, 0},
             {18, 0, 0},
             {11, 0, 0},
             {0, 0, 0},
             {-4, 0, 0}});
    EXPECT_EQ(native().raw_frames_total.load(), 2u);
    EXPECT_EQ(native().last_raw_frame_at.get(), now());
    EXPECT_EQ(native().face_frames_total.load(), 1u);
    EXPECT_EQ(native().hand_frames_total.load(), 1u);
    EXPECT_EQ(native().hints_total.load(), 1u);
    EXPECT_EQ(native().errors_total.load(), 1u);
    EXPECT_EQ(native().vision_started_total.load(), 1u);
    EXPECT_EQ(native().face_finished_total.load(), 1u);
    EXPECT_EQ(native().hands_finished_total.load(), 1u);
    EXPECT_EQ(native().queue_ticks_total.load(), 1u);
    EXPECT_EQ(native().restarts_total.load(), 1u);
    EXPECT_EQ(native().dropped_total.load(), 1u);
}

// Device fields truncate toward zero, so -11800.7 stores -11800. Code 21 carries two fields: its
// first value sets tracking_uncertain and its second sets tracking_issue.
TEST_F(Bridge, DeviceFieldsTakeTheirValueSaturated) {
    start_detection();
    deliver({{12, 4, 0},
             {13, 3, 0},
             {14, 2, 0},
             {15, -1, 0},
             {16, -11800.7, 0},
             {17, 1, 0},
             {21, 1, 2}});
    EXPECT_EQ(native().analysis_stage.load(), 4);
    EXPECT_EQ(native().connection_flags.load(), 3);
    EXPECT_EQ(native().device_source.load(), 2);
    EXPECT_EQ(native().interrupted.load(), -1);
    EXPECT_EQ(native().runtime_error_code.load(), -11800);
    EXPECT_EQ(native().device_flags.load(), 1);
    EXPECT_TRUE(native().tracking_uncertain.load());
    EXPECT_EQ(native().tracking_issue.load(), 2);

    // Out-of-range values saturate (1e20 gives int32 max, -1e30 gives int32 min), and NaN stores 0
    // rather than keeping the old value.
    deliver({{16, 1e20, 0}, {13, kNaN, 0}, {21, 0, -1e30}});
    EXPECT_EQ(native().runtime_error_code.load(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(native().connection_flags.load(), 0);
    EXPECT_FALSE(native().tracking_uncertain.load());
    EXPECT_EQ(native().tracking_issue.load(), std::numeric_limits<std::int32_t>::min());
}

TEST_F(Bridge, DurationsKeepTheLastAndTheLargestWholeMilliseconds) {
    start_detection();
    // 12.5 rounds to 13, which becomes the maximum; 3 then replaces only the last value.
    deliver({{22, 12.5, 0}, {22, 3, 0}});
    EXPECT_EQ(native().inference_last_ms.load(), 3u);
    EXPECT_EQ(native().inference_max_ms.load(), 13u);

    // Durations that round_u64 drops (negative, NaN, infinite) leave both the last and the maximum
    // untouched.
    deliver({{22, -1, 0}, {22, kNaN, 0}, {22, kInfinity, 0}});
    EXPECT_EQ(native().inference_last_ms.load(), 3u);
    EXPECT_EQ(native().inference_max_ms.load(), 13u);

    // 1e30 saturates to the uint64 maximum, which also raises the stored maximum.
    deliver(22, 1e30);
    EXPECT_EQ(native().inference_last_ms.load(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(native().inference_max_ms.load(), std::numeric_limits<std::uint64_t>::max());

    // Code 23 keeps its own pair: 40.4 gives a maximum of 40, and 7.5 then gives a last value of
    // 8.
    deliver({{23, 40.4, 0}, {23, 7.5, 0}});
    EXPECT_EQ(native().preview_last_ms.load(), 8u);
    EXPECT_EQ(native().preview_max_ms.load(), 40u);
}

// One engine state after another, each checked on the tray and in the state.
TEST_F(Bridge, EngineStatesReachTheTrayAndTheState) {
    struct Case {
        std::int32_t state;
        const char* status;
        bool pause_enabled;
        bool snooze_enabled;
        const char* pause_label;
    };
    start_detection();
    for (const Case& c : {
             Case{1, "Erkennung: startet", false, false, "Pausieren"},
             Case{9, "Erkennung: wartet auf Kamerabilder", true, true, "Pausieren"},
             Case{2, "Erkennung: aktiv", true, true, "Pausieren"},
             Case{3, "Erkennung: pausiert / Snooze", true, false, "Fortsetzen"},
             Case{4, "Erkennung: Kamerafreigabe fehlt", false, false, "Pausieren"},
             Case{5, "Erkennung: Kamera nicht verfügbar", false, false, "Pausieren"},
             Case{6, "Erkennung: Kamerastart fehlgeschlagen", false, false, "Pausieren"},
             Case{8, "Erkennung: Systemschlaf", false, false, "Pausieren"},
             Case{10, "Erkennung: Kameraverbindung fehlt", false, false, "Pausieren"},
             Case{11, "Kamera auswählen …", false, false, "Pausieren"},
             Case{7, "Erkennung: beendet", false, false, "Pausieren"},
             Case{42, "Erkennung: beendet", false, false, "Pausieren"},
             Case{-3, "Erkennung: beendet", false, false, "Pausieren"},
         }) {
        // Unknown states such as 42 and -3 are stored as given and shown as "beendet". running
        // stays true for every nonzero state; state 0 is covered separately below. Only state 3
        // turns the pause label to "Fortsetzen".
        deliver(3, c.state);
        EXPECT_EQ(native().engine_state.load(), c.state);
        EXPECT_TRUE(native().running.load()) << c.state;
        EXPECT_EQ(status_line(), c.status);
        EXPECT_EQ(host.state<MenuMemory>().status_text.get(), c.status);
        EXPECT_EQ(enabled(kPauseItem), c.pause_enabled) << c.state;
        for (const char* snooze : {kSnooze15Item, kSnooze30Item, kSnooze60Item}) {
            EXPECT_EQ(enabled(snooze), c.snooze_enabled) << c.state;
        }
        EXPECT_EQ(host.menu_item(kPauseItem)->text, c.pause_label) << c.state;
    }
}

TEST_F(Bridge, OnlyTheActiveStateKeepsTheApproachAndTrackingFlags) {
    start_detection();
    // State 2 is the active state; the approach and tracking flags set just before it survive it.
    deliver({{20, 1, 0}, {21, 1, 1}, {3, 2, 0}});
    EXPECT_TRUE(native().hint_active.load());
    EXPECT_TRUE(native().tracking_uncertain.load());

    deliver(3, 9);
    EXPECT_FALSE(native().hint_active.load());
    EXPECT_FALSE(native().tracking_uncertain.load());
}

TEST_F(Bridge, PausedOrSnoozedKeepsTheSnoozeDeadlineAndEveryOtherStateDropsIt) {
    start_detection();
    deliver({{3, 2, 0}, {1, 0.3, 1}, {5, 0, 0}});
    // The deadline is set directly, so the test can see whether each later state keeps it or
    // clears it.
    native().snooze_until.set(1'700'001'800'000);
    deliver(3, 3);
    EXPECT_EQ(native().snooze_until.get(), 1'700'001'800'000);
    EXPECT_EQ(status_line(), "Erkennung: pausiert / Snooze");
    EXPECT_TRUE(enabled(kPauseItem));
    EXPECT_FALSE(enabled(kSnooze15Item));
    EXPECT_TRUE(host.state<MenuMemory>().paused.load());

    // Waiting for frames also forgets both frame times.
    ASSERT_TRUE(native().last_frame_at.get().has_value());
    deliver(3, 9);
    EXPECT_FALSE(native().snooze_until.get().has_value());
    EXPECT_FALSE(native().last_frame_at.get().has_value());
    EXPECT_FALSE(native().last_raw_frame_at.get().has_value());
    EXPECT_FALSE(host.state<MenuMemory>().paused.load());
}

TEST_F(Bridge, TheStoppedStateEndsDetectionAndStillReachesTheTray) {
    start_detection();
    deliver(3, 2);
    // State 0 ends detection: the later frame and state 2 are then ignored, leaving frames at 0
    // and the state at 0.
    deliver(3, 0);
    EXPECT_FALSE(native().running.load());
    EXPECT_EQ(status_line(), "Erkennung: beendet");
    EXPECT_FALSE(enabled(kPauseItem));
    EXPECT_FALSE(enabled(kSnooze30Item));

    deliver({{1, 0.1, 1}, {3, 2, 0}});
    EXPECT_EQ(native().frames_total.load(), 0u);
    EXPECT_EQ(native().engine_state.load(), 0);
    EXPECT_EQ(status_line(), "Erkennung: beendet");
}

TEST_F(Bridge, AStateTakenBeforeAStopDoesNotOverwriteTheStoppedTray) {
    start_detection();
    // send plus settle lets the engine thread take state 2 while its UI-side update is still
    // pending; the pump after stop must not bring the running tray back.
    engine.send(3, 2);
    engine.settle();
    native_bridge::stop(host);
    host.pump();
    EXPECT_EQ(status_line(), "Status: bereit");
    EXPECT_FALSE(enabled(kPauseItem));
}

TEST_F(Bridge, TheApproachFlagsRisingEdgeRequestsOneCue) {
    start_detection();
    native().hint_style.set(HintStyle{"soft-focus", 3});
    // After settle the clock moves 4 ms before the pump, so visualDispatchMs reads 4, the time
    // from the engine event to the UI thread presenting the cue.
    engine.send(20, 1);
    engine.settle();
    clock_ms += 4;
    host.pump();
    // A second 1 while the flag is already set is no rising edge, so the request count stays at
    // one.
    deliver(20, 1);
    ASSERT_EQ(cue_requests.size(), 1u);
    EXPECT_EQ(cue_requests[0].style, "soft-focus");
    EXPECT_EQ(cue_requests[0].intensity, 3);
    EXPECT_FALSE(cue_requests[0].held);
    EXPECT_EQ(cue_requests[0].hold_ms, 1000u);
    EXPECT_EQ(performance().visualPresentations, 1u);
    EXPECT_EQ(performance().visualDispatchMs, 4.0);

    // Dropping the flag to 0 and raising it again is a new rising edge, which gives a second
    // request.
    deliver({{20, 0, 0}, {20, 1, 0}});
    EXPECT_EQ(cue_requests.size(), 2u);
    EXPECT_EQ(performance().visualPresentations, 2u);
}

TEST_F(Bridge, ACueIsNotRequestedOnceTheFlagWasResetBeforeTheUiThreadGotToIt) {
    start_detection();
    deliver(3, 2);
    engine.send(20, 1);
    // The pause clears the approach flag before the pump, so the pending request finds it off and
    // shows nothing.
    engine.send(3, 3);  // paused before the UI thread ran the request
    engine.settle();
    host.pump();
    EXPECT_TRUE(cue_requests.empty());
}

TEST_F(Bridge, CuesOffOrARefusedCueCountsNothing) {
    start_detection();
    host.state<HintWindowState>().cues_enabled = false;
    deliver(20, 1);
    EXPECT_TRUE(cue_requests.empty());

    host.state<HintWindowState>().cues_enabled = true;
    // A refused cue is still requested, but it counts no presentation and no dispatch time.
    refuse_cues = true;
    deliver({{20, 0, 0}, {20, 1, 0}});
    EXPECT_EQ(cue_requests.size(), 1u);
    EXPECT_EQ(performance().visualPresentations, 0u);
    EXPECT_EQ(performance().visualDispatchMs, 0);
}

TEST_F(Bridge, StopEndsDetectionTellsThePageAndResetsTheTray) {
    start_detection();
    deliver(3, 2);
    native().snooze_until.set(1'700'000'000'000);
    native_bridge::stop(host);
    // stop goes through the link exactly once and resets running, the engine state and the snooze
    // deadline.
    EXPECT_EQ(engine.stops(), 1);
    EXPECT_FALSE(native().running.load());
    EXPECT_EQ(native().engine_state.load(), 0);
    EXPECT_FALSE(native().snooze_until.get().has_value());
    EXPECT_EQ(status_line(), "Status: bereit");
    EXPECT_FALSE(enabled(kPauseItem));
    EXPECT_TRUE(enabled(kSnooze15Item));  // left as it was: a click does nothing while stopped
    // The page learns of the stop through a control event on the main window that carries the JSON
    // string "native_stop".
    const auto& events = host.window("main")->events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(),
              std::make_pair(std::string("morvi:control"), std::string("\"native_stop\"")));

    // The engine's own closing events were dropped.
    host.pump();
    EXPECT_EQ(status_line(), "Status: bereit");
}

// An approach the engine took before stop marked detection off lands after it: the engine has
// to finish that event before its stop returns.
TEST_F(Bridge, AnApproachThatLandsWhileStoppingShowsNoCue) {
    start_detection();
    deliver(3, 2);
    // update_hint(true) runs on the engine thread inside the stop, after detection was marked off,
    // and it must set no flag and request no cue.
    engine.during_stop = [this] { host.state<native_bridge::NativeBridge>().update_hint(true); };
    native_bridge::stop(host);
    EXPECT_FALSE(native().hint_active.load());
    host.pump();
    EXPECT_TRUE(cue_requests.empty());
    EXPECT_EQ(status_line(), "Status: bereit");
}

TEST_F(Bridge, CueEventsBecomeCueLogLines) {
    struct Case {
        std::int32_t code;
        double a;
        double b;
        std::uint64_t revision;
        const char* message;
    };
    for (const Case& c : {
             Case{1, 3, 1, 3, "native-cue show backdrop=true"},
             Case{1, 3, 0.5, 3, "native-cue show backdrop=false"},
             Case{2, 7, 812.6, 7, "native-cue committed total_ms=813"},
             Case{3, 7, 1500.4, 7, "native-cue complete elapsed_ms=1500"},
             Case{4, 7, 0, 7, "native-cue hidden"},
             Case{5, 8, 0, 8, "native-cue superseded"},
             Case{6, 9, 0, 9, "native-cue unavailable"},
             Case{7, 9, 3200.2, 9, "native-cue safety-net elapsed_ms=3200"},
             Case{9, 2, 0.25, 2, "native-cue stage=9 value=0.25"},
             Case{0, 2, 12, 2, "native-cue stage=0 value=12"},
             Case{-5, 2, -1.5, 2, "native-cue stage=-5 value=-1.5"},
             Case{2, -3, 1e21, 0, "native-cue committed total_ms=1000000000000000000000"},
             Case{2, kNaN, -0.2, 0, "native-cue committed total_ms=0"},
             Case{4, 1e20, 0, std::numeric_limits<std::uint64_t>::max(), "native-cue hidden"},
             Case{4, 12.9, 0, 12, "native-cue hidden"},
         }) {
        cue_log.clear();
        native_bridge::receive_cue(c.code, c.a, c.b);
        ASSERT_EQ(cue_log.size(), 1u) << c.message;
        EXPECT_EQ(cue_log[0].first, c.revision) << c.message;
        EXPECT_EQ(cue_log[0].second, c.message);
    }
}

TEST_F(Bridge, TheRegisteredCallbacksReachTheInstalledBridge) {
    start_detection();
    // receive reaches the bridge installed by the fixture without any host argument.
    native_bridge::receive(1, 0.25, 1);
    EXPECT_EQ(native().frames_total.load(), 1u);
    EXPECT_EQ(native().distance_milli.load(), 250);

    // A second installation elsewhere does not take the callbacks over.
    fw::FakeHost other;
    const AppLocale locale("de");
    MenuMemory memory;
    AlphaUiState page_report;
    const TempFolder folder;
    const HintWindowState hints(folder.path() / "hints.log");
    // The second install uses an empty EngineLink, so any routing to it would show up as a nonzero
    // frame count on other.
    native_bridge::install(other, Tray(other, locale, memory, page_report), hints, EngineLink{},
                           {});
    native_bridge::receive(1, 0.5, 1);
    EXPECT_EQ(native().frames_total.load(), 2u);
    EXPECT_EQ(other.state<NativeState>().frames_total.load(), 0u);
}

// With no bridge installed, both entry points are expected to return without effect; the test
// passes as long as neither call crashes.
TEST(NativeBridgeWithoutInstall, CallbacksDoNothing) {
    native_bridge::receive(24, 1, 1);
    native_bridge::receive_cue(2, 7, 812.6);
}

}  // namespace
}  // namespace morvi
