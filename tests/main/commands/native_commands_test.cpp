/*
 * Unit tests for the native page and tray commands, run against the fixture's recording engine so
 * that each expectation is the exact list of engine calls. Each test sets detection state directly
 * through native() and run_detection, then calls native_control, handle_menu or a single command,
 * and compares both the answer text and the recorded calls. A refusal must leave the engine
 * without any call. The tray test passes handle_menu to install_tray, so menu clicks take the same
 * path as page actions.
 */
#include "commands/native_commands.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/commands/command_fixture.h"
#include "menus/tray.h"
#include "state/app_locale.h"
#include "state/menu_memory.h"

namespace morvi::test {
namespace {

using Calls = std::vector<std::string>;

// Builds one NativeCommands per test over the fixture's host, engine and clock, with a stop
// callback that only counts.
class NativeCommandsTest : public CommandFixture {
  protected:
    // Makes detection look active without any engine call: running is set and the engine state is
    // stored as given, 2 by default. Tests pass 9 or 3 to reach the other branches of pause,
    // preview and info.
    void run_detection(std::int32_t engine_state = 2) {
        native().running.store(true);
        native().engine_state.store(engine_state);
    }

    // Counts runs of the stop callback; native_stop can only be seen here, since it makes no
    // engine call.
    int stops = 0;
    commands::NativeCommands commands{host, engine, clock(), [this] { ++stops; }};
};

// Without running detection, native_control refuses start, pause and every snooze with the same
// text, and handle_menu returns false. No engine call is made and no snooze deadline is stored.
TEST_F(NativeCommandsTest, ActionsThatNeedDetectionAreRefusedBeforeAnyStart) {
    for (const char* action : {"start", "pause", "snooze_15", "snooze_30", "snooze_60"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(answer(commands.native_control(action)),
                  "error: Bitte zuerst eine Kamera starten");
        EXPECT_FALSE(commands.handle_menu(action));
    }
    EXPECT_EQ(engine.calls(), Calls{});
    EXPECT_EQ(native().snooze_until.get(), std::nullopt);

    // The sensitivity actions need no running detection: native_more goes straight to the engine
    // as sensitivity(0.4).
    EXPECT_EQ(answer(commands.native_control("native_more")), "null");
    EXPECT_EQ(engine.calls(), Calls{"sensitivity(0.4)"});
}

// Action names must match exactly, so a case change, a trailing space, the empty string and names
// of other tray entries are all refused, even while detection runs.
TEST_F(NativeCommandsTest, OnlyTheNineActionsAreKnown) {
    run_detection();
    for (const char* action :
         {"Pause", "snooze_45", "", "pause ", "native_Stop", "status", "hint_preview", "quit"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(answer(commands.native_control(action)), "error: Unbekannte Aktion");
        EXPECT_FALSE(commands.handle_menu(action));
    }
    EXPECT_EQ(engine.calls(), Calls{});
    EXPECT_EQ(stops, 0);
}

TEST_F(NativeCommandsTest, EachActionDrivesTheEngine) {
    struct Case {
        const char* action;
        Calls calls;
    };
    // The sensitivity steps map to radii 0.2, 0.3 and 0.4. Each snooze is passed on in seconds, so
    // snooze_15 becomes 900 and snooze_60 becomes 3600.
    const Case cases[] = {
        {"start", {"start()"}},
        {"pause", {"pause()"}},
        {"native_less", {"sensitivity(0.2)"}},
        {"native_medium", {"sensitivity(0.3)"}},
        {"native_more", {"sensitivity(0.4)"}},
        {"snooze_15", {"snooze(900)"}},
        {"snooze_60", {"snooze(3600)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Detection is reset and the calls forgotten in every round, so each case checks only its
        // own call.
        run_detection();
        engine.forget_calls();
        EXPECT_EQ(answer(commands.native_control(c.action)), "null");
        EXPECT_EQ(engine.calls(), c.calls);
    }
}

// The deadline is the clock's Unix milliseconds plus the snooze span: 1'700'000'000'000 + 30 × 60
// × 1000 = 1'700'001'800'000. An active hint is cleared at the same time.
TEST_F(NativeCommandsTest, SnoozeStoresItsDeadlineInUnixMilliseconds) {
    run_detection();
    native().hint_active.store(true);
    unix_ms = 1'700'000'000'000;
    EXPECT_TRUE(commands.handle_menu("snooze_30"));
    EXPECT_EQ(native().snooze_until.get(), 1'700'001'800'000);
    EXPECT_EQ(engine.calls(), Calls{"snooze(1800)"});
    EXPECT_FALSE(native().hint_active.load());
}

// In engine state 3 the pause action sends start() instead, while states 2 and 9 send pause(). In
// all three states the stored snooze and the active hint are cleared.
TEST_F(NativeCommandsTest, PauseResumesWhilePausedOrSnoozedAndClearsTheSnooze) {
    for (const std::int32_t state : {2, 9, 3}) {
        SCOPED_TRACE(state);
        run_detection(state);
        native().snooze_until.set(unix_ms + 60'000);
        native().hint_active.store(true);
        engine.forget_calls();
        EXPECT_TRUE(commands.handle_menu("pause"));
        EXPECT_EQ(engine.calls(), Calls{state == 3 ? "start()" : "pause()"});
        EXPECT_EQ(native().snooze_until.get(), std::nullopt);
        EXPECT_FALSE(native().hint_active.load());
    }
    // A start through the menu also drops a pending snooze deadline.
    native().snooze_until.set(unix_ms + 60'000);
    EXPECT_TRUE(commands.handle_menu("start"));
    EXPECT_EQ(native().snooze_until.get(), std::nullopt);
}

// native_stop needs no running detection and acts only through the stop callback, never through
// the engine.
TEST_F(NativeCommandsTest, StopEndsDetectionAlsoWhenItIsOff) {
    EXPECT_EQ(answer(commands.native_control("native_stop")), "null");
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(engine.calls(), Calls{});
}

// native_start clears the hint and the snooze, marks detection running, stores the style with
// intensity 0 raised to 1, and asks the engine for a camera choice. A second start asks again
// rather than reusing the first choice.
TEST_F(NativeCommandsTest, StartBeginsWithACameraChoice) {
    native().hint_active.store(true);
    native().snooze_until.set(unix_ms);
    EXPECT_EQ(answer(commands.native_start("soft-focus", 0)), "null");
    EXPECT_TRUE(native().running.load());
    EXPECT_FALSE(native().hint_active.load());
    EXPECT_EQ(native().snooze_until.get(), std::nullopt);
    EXPECT_EQ(native().hint_style.get().style, "soft-focus");
    EXPECT_EQ(native().hint_style.get().intensity, 1);
    EXPECT_EQ(engine.calls(), Calls{"choose_camera()"});
    EXPECT_EQ(answer(commands.native_start("soft-focus", 2)), "null");
    EXPECT_EQ(engine.calls(), (Calls{"choose_camera()", "choose_camera()"}));
}

// The tray's pause and snooze entries go through handle_menu. Before detection runs, these entries
// and the status entry change nothing and send no page event.
TEST_F(NativeCommandsTest, TheTraysPauseAndSnoozeEntriesActOnlyWhileDetectionRuns) {
    host.manage<AppLocale>("de");
    host.manage<MenuMemory>();
    ASSERT_TRUE(install_tray(host, host.state<AppLocale>(), host.state<MenuMemory>(), fw::Image{},
                             [this](const std::string& id) { return commands.handle_menu(id); })
                    .ok());
    for (const char* entry : {"pause", "snooze_15", "snooze_30", "snooze_60", "status"}) {
        host.click_menu_item(entry);
    }
    EXPECT_EQ(engine.calls(), Calls{});
    EXPECT_TRUE(host.window("main")->events.empty());

    run_detection();
    host.click_menu_item("snooze_30");
    host.click_menu_item("pause");
    EXPECT_EQ(engine.calls(), (Calls{"snooze(1800)", "pause()"}));

    host.click_menu_item("settings");  // the tray's own entry: the page hears of it
    EXPECT_EQ(engine.calls().size(), 2u);
    // Only the main window gets the event, as morvi:control with the entry id as a JSON string;
    // the overlay hears nothing.
    ASSERT_EQ(host.window("main")->events.size(), 1u);
    EXPECT_EQ(host.window("main")->events[0],
              std::make_pair(std::string("morvi:control"), std::string(R"("settings")")));
    EXPECT_TRUE(host.window("hint-overlay")->events.empty());
}

// set_hint does not check the style name, and it clamps the intensity into 1 to 3, so 0 becomes 1
// and both 4 and 200 become 3.
TEST(SetHint, StoresAnyStyleAndAnIntensityFromOneToThree) {
    NativeState native;
    const std::pair<std::uint8_t, std::uint8_t> intensities[] = {{0, 1}, {1, 1}, {2, 2},
                                                                 {3, 3}, {4, 3}, {200, 3}};
    for (const auto& [given, stored] : intensities) {
        commands::set_hint(native, "Sparkle", given);
        EXPECT_EQ(native.hint_style.get().style, "Sparkle");
        EXPECT_EQ(native.hint_style.get().intensity, stored) << int{given};
    }
}

// A preset must lie in 0 to 4 and a volume in 0 to 1 inclusive. NaN and infinity fail the range
// check, and any refusal leaves the engine without a call.
TEST_F(NativeCommandsTest, SoundSettingsAreCheckedBeforeTheEngineHearsOfThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::int32_t preset;
        double volume;
        bool accepted;
    };
    const Case cases[] = {{5, 0.5, false}, {-1, 0.5, false},     {0, 1.0001, false},
                          {0, nan, false}, {0, infinity, false}, {0, -0.0001, false},
                          {0, 0, true},    {4, 1, true},         {2, 0.35, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preset << " " << c.volume);
        engine.forget_calls();
        const fw::CommandResult result = commands.native_sound(true, c.preset, c.volume, false);
        if (c.accepted) {
            EXPECT_EQ(answer(result), "null");
            EXPECT_EQ(engine.calls().size(), 1u);
        } else {
            EXPECT_EQ(answer(result), "error: Ungültige Klangeinstellung");
            EXPECT_EQ(engine.calls(), Calls{});
        }
    }
    engine.forget_calls();
    // Disabled sound is still passed on with its preset, volume and preview flag as given.
    EXPECT_EQ(answer(commands.native_sound(false, 3, 0.25, true)), "null");
    EXPECT_EQ(engine.calls(), Calls{"sound(false, 3, 0.25, true)"});
}

// Speed must lie in 0 to 2. With speed 1 the delay must lie in 0.5 to 5 seconds, while speed 0
// with a zero delay is accepted; NaN and negative delays are refused.
TEST_F(NativeCommandsTest, ReactionTimingIsCheckedBeforeTheEngineHearsOfIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::int32_t speed;
        double delay;
        bool accepted;
    };
    const Case cases[] = {{1, 0.49, false}, {1, 5.01, false}, {1, nan, false},
                          {1, -1, false},   {3, 0, false},    {-1, 0, false},
                          {0, 0, true},     {1, 0.5, true},   {2, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.delay);
        engine.forget_calls();
        const fw::CommandResult result = commands.native_reaction_speed(c.speed, c.delay);
        if (c.accepted) {
            EXPECT_EQ(answer(result), "null");
            EXPECT_EQ(engine.calls().size(), 1u);
        } else {
            EXPECT_EQ(answer(result), "error: Invalid reaction timing");
            EXPECT_EQ(engine.calls(), Calls{});
        }
    }
}

// Only the exact lower-case names pass, with face becoming mode 1 and mouth becoming mode 0.
TEST_F(NativeCommandsTest, DetectionModeIsMouthOrFaceExactly) {
    EXPECT_EQ(answer(commands.native_detection_mode("face")), "null");
    EXPECT_EQ(answer(commands.native_detection_mode("mouth")), "null");
    EXPECT_EQ(engine.calls(), (Calls{"detection_mode(1)", "detection_mode(0)"}));
    engine.forget_calls();
    for (const char* mode : {"Face", "MOUTH", "", "face "}) {
        EXPECT_EQ(answer(commands.native_detection_mode(mode)), "error: Invalid detection mode");
    }
    EXPECT_EQ(engine.calls(), Calls{});
}

// The engine's preview text comes back wrapped as a JSON string, and in engine state 9 the frame
// is still wanted.
TEST_F(NativeCommandsTest, PreviewIsWantedOnlyForAShownMainWindowWhileTheEngineRuns) {
    run_detection(9);
    EXPECT_EQ(answer(commands.native_preview(true, "main")), R"("{\"jpeg\":\"AA==\"}")");
    EXPECT_EQ(engine.calls(), Calls{"preview(true)"});

    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* window;
        bool enabled;
    };
    // Every refusal still calls preview(false), and the page gets an empty object. A request from
    // the overlay, a disabled request, a minimised or hidden main window, a paused engine, a
    // stopped run and an unknown window all count as refusals.
    const Case refused[] = {
        {"from the overlay", [] {}, "hint-overlay", true},
        {"not enabled", [] {}, "main", false},
        {"minimised", [this] { host.minimize("main"); }, "main", true},
        {"hidden", [this] { (void)host.hide_window("main"); }, "main", true},
        {"paused", [this] { native().engine_state.store(3); }, "main", true},
        {"stopped", [this] { native().running.store(false); }, "main", true},
        {"no such window", [] {}, "settings", true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Each case starts from running detection and a shown, restored main window, so only its
        // own arrange step makes the request fail.
        run_detection(2);
        (void)host.show_window("main");
        (void)host.unminimize_window("main");
        c.arrange();
        engine.forget_calls();
        EXPECT_EQ(answer(commands.native_preview(c.enabled, c.window)), R"("{}")");
        EXPECT_EQ(engine.calls(), Calls{"preview(false)"});
    }
}

// When the engine returns no text for a wanted preview, the answer falls back to an empty object.
TEST_F(NativeCommandsTest, PreviewWithoutAFrameFromTheEngineIsAnEmptyObject) {
    run_detection(2);
    engine.preview_text.reset();
    EXPECT_EQ(answer(commands.native_preview(true, "main")), R"("{}")");
}

// With an active engine and device flags 1, status 2 holds only while both the raw frame and the
// processed frame are at most 3000 ms old. An older or missing frame, or engine state 9, gives 9.
// Other device flags give 5, and states 3 and 11 pass through unchanged. The third element of the
// answer is the engine's camera name.
TEST_F(NativeCommandsTest, InfoRefinesAnActiveEngineByCameraAndFrameAges) {
    using std::chrono::milliseconds;
    struct Case {
        std::int32_t engine_state;
        std::int32_t device_flags;
        std::optional<milliseconds> raw_age;
        std::optional<milliseconds> frame_age;
        std::int32_t status;
    };
    const Case cases[] = {
        {2, 3, milliseconds(10), milliseconds(10), 5},  // connected but suspended
        {2, 0, milliseconds(10), milliseconds(10), 5},
        {9, 2, milliseconds(10), milliseconds(10), 5},
        {2, 1, milliseconds(10), milliseconds(3001), 9},
        {2, 1, milliseconds(10), milliseconds(3000), 2},
        {2, 1, milliseconds(3001), milliseconds(10), 9},
        {2, 1, std::nullopt, milliseconds(10), 9},
        {2, 1, milliseconds(10), std::nullopt, 9},
        {9, 1, milliseconds(10), milliseconds(10), 9},
        {3, 0, std::nullopt, std::nullopt, 3},
        {11, 0, std::nullopt, std::nullopt, 11},
    };
    native().running.store(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.engine_state << " flags " << c.device_flags);
        native().engine_state.store(c.engine_state);
        native().device_flags.store(c.device_flags);
        native().last_raw_frame_at.set(c.raw_age ? std::optional(now - *c.raw_age) : std::nullopt);
        native().last_frame_at.set(c.frame_age ? std::optional(now - *c.frame_age) : std::nullopt);
        EXPECT_EQ(answer(commands.native_info()),
                  "[true," + std::to_string(c.status) + ",\"FaceTime-Kamera\"]");
    }
    // Stopped detection reports false together with 11, the state the last case left, and the
    // camera name, here empty.
    native().running.store(false);
    engine.camera.clear();
    EXPECT_EQ(answer(commands.native_info()), R"([false,11,""])");
}

}  // namespace
}  // namespace morvi::test
