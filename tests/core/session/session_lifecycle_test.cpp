// Starting, pausing, stopping, snoozing and system sleep, as the engine reports them.

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "camera/camera_choice.h"
#include "camera/camera_log_messages.h"
#include "session_fixture.h"

namespace morvi::test {
namespace {

// Joins expected-event fragments in order, so a sequence can be written as the shared stop or
// start events plus the test's own events.
std::vector<Event> concat(std::vector<std::vector<Event>> parts) {
    std::vector<Event> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A state event carries the state in its first value and 0 in its second.
Event state(int value) {
    return {MORVI_EVENT_STATE, static_cast<double>(value), 0};
}

using SessionLifecycle = SessionFixture;

// With exactly one camera, no choice alert opens. The camera is taken, stored under kCameraKey,
// configured at 640x480 and started.
TEST_F(SessionLifecycle, FirstStartTakesTheOnlyCameraConfiguresAndRunsIt) {
    make();
    backend.addDevice(camera("a"));
    engine->start(false);
    const auto events = drain();

    // Even the first start opens with the stop events. STARTING is sent twice, around startup
    // stage 1, and DEVICE_SOURCE 2 marks the graph being built.
    EXPECT_EQ(events, concat({sessionStop(),
                              {state(MORVI_STATE_CHOOSING_CAMERA),
                               state(MORVI_STATE_STARTING),
                               {MORVI_EVENT_STARTUP_STAGE, 1, 0},
                               state(MORVI_STATE_STARTING),
                               {MORVI_EVENT_DEVICE_SOURCE, 2, 0},
                               {MORVI_EVENT_STAGE, 1, 0},
                               {MORVI_EVENT_STARTUP_STAGE, 2, 0},
                               state(MORVI_STATE_WAITING_FOR_FRAMES),
                               {MORVI_EVENT_CONNECTION_FLAGS, 3, 0},
                               {MORVI_EVENT_DEVICE_FLAGS, 1, 0},
                               {MORVI_EVENT_INTERRUPTED, -1, 0}}}));
    EXPECT_EQ(engine->cameraName(), "Camera a");
    EXPECT_EQ(preferences.getString(kCameraKey), "a");
    EXPECT_EQ(backend.journal(), (std::vector<std::string>{"configure a 640x480", "start"}));
    EXPECT_TRUE(alerts.choices().empty());

    // A start while running reuses the configured session: no event 14, no new graph.
    engine->start(false);
    // Compared with the first start, only one STARTING remains and the DEVICE_SOURCE event is
    // gone: the existing graph is reused.
    EXPECT_EQ(drain(), concat({{state(MORVI_STATE_STARTING)}, sessionStart()}));
}

// The camera disappears while paused. The next start reports CAMERA_UNAVAILABLE with connection
// flags 1 and device flags 0, but it still counts as wanted.
TEST_F(SessionLifecycle, StartWithoutAUsableCameraKeepsDetectionWanted) {
    makeRunning();
    engine->pause();
    drain();
    backend.removeDevice("a");

    engine->start(false);
    EXPECT_EQ(drain(), (std::vector<Event>{state(MORVI_STATE_STARTING),
                                           state(MORVI_STATE_CAMERA_UNAVAILABLE),
                                           {MORVI_EVENT_CONNECTION_FLAGS, 1, 0},
                                           {MORVI_EVENT_DEVICE_FLAGS, 0, 0},
                                           {MORVI_EVENT_INTERRUPTED, -1, 0}}));
    // Still wanted: every tick reports the capture state, and the camera's return is taken
    // up by the stall rule.
    EXPECT_EQ(only(tick(), MORVI_EVENT_DEVICE_FLAGS), (std::vector<Event>{{17, 0, 0}}));
    // Seconds 2 to 13 give the stall rule up to twelve ticks to notice the returned camera. The
    // loop stops at the first tick that carries a restart, so exactly one must come.
    backend.addDevice(camera("a"));
    std::vector<Event> restart;
    for (int second = 2; second <= 13 && restart.empty(); ++second)
        restart = only(tick(), MORVI_EVENT_RESTART);
    EXPECT_EQ(restart.size(), 1u);
    EXPECT_TRUE(backend.running());
}

// With no camera at all, a choice alert still opens, but its first button is disabled.
TEST_F(SessionLifecycle, NoCameraAtAllAsksAndEndsStoppedWhenCancelled) {
    make();
    engine->start(false);
    EXPECT_EQ(drain(), concat({sessionStop(), {state(MORVI_STATE_CHOOSING_CAMERA)}}));
    ASSERT_EQ(alerts.openChoices(), 1u);
    EXPECT_FALSE(alerts.choices().back().firstButtonEnabled);

    // Repeated starts while the alert is open do not stack alerts.
    engine->start(true);
    EXPECT_TRUE(drain().empty());

    // Cancelling ends in STOPPED only. The camera name falls back to the engine's fixed
    // placeholder text.
    alerts.answer({false, std::nullopt});
    EXPECT_EQ(drain(), (std::vector<Event>{state(MORVI_STATE_STOPPED)}));
    EXPECT_EQ(engine->cameraName(), "Noch keine Kamera gew\xC3\xA4hlt");
    // Not wanted: ticks report no capture state.
    EXPECT_TRUE(only(tick(), MORVI_EVENT_INTERRUPTED).empty());
}

// Two cameras force the choice alert. After stop, an answer that picks the second camera neither
// starts capture nor stores a preference.
TEST_F(SessionLifecycle, AnAnswerAfterStopIsIgnored) {
    make();
    backend.addDevice(camera("a"));
    backend.addDevice(camera("b"));
    engine->start(false);
    drain();
    ASSERT_EQ(alerts.openChoices(), 1u);

    engine->stop();
    drain();
    alerts.answer({true, 1});
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(backend.running());
    EXPECT_FALSE(preferences.getString(kCameraKey));
}

// Pairs a configuration result with the state the engine must report for it.
struct ConfigurationFailure {
    CaptureConfiguration::Result result;
    int state;
};

// Indexes by the enumerator's integer value, so the array must list the names in the order of
// CaptureConfiguration::Result. Configured, at 0, is never one of the parameters.
std::string resultName(const ::testing::TestParamInfo<ConfigurationFailure>& info) {
    static const char* const names[] = {"Configured", "InputNotCreated", "InputRefused",
                                        "OutputRefused", "NoVideoConnection"};
    return names[static_cast<int>(info.param.result)];
}

class FailedConfiguration : public SessionFixture,
                            public ::testing::WithParamInterface<ConfigurationFailure> {};

// Configuration fails after the graph is announced (DEVICE_SOURCE 2), so the failure state
// replaces WAITING_FOR_FRAMES and the session start events.
TEST_P(FailedConfiguration, StopsWantingDetection) {
    make();
    backend.addDevice(camera("a"));
    backend.failConfiguration("a", GetParam().result, {ENODEV, "posix"});
    engine->start(false);

    EXPECT_EQ(drain(), concat({sessionStop(),
                               {state(MORVI_STATE_CHOOSING_CAMERA),
                                state(MORVI_STATE_STARTING),
                                {MORVI_EVENT_STARTUP_STAGE, 1, 0},
                                state(MORVI_STATE_STARTING),
                                {MORVI_EVENT_DEVICE_SOURCE, 2, 0},
                                state(GetParam().state)}}));
    EXPECT_FALSE(backend.running());
    // Not wanted, never configured: no capture-state report and no restart, ever.
    for (int second = 1; second <= 20; ++second) {
        const auto events = tick();
        EXPECT_TRUE(only(events, MORVI_EVENT_INTERRUPTED).empty()) << second;
        EXPECT_TRUE(only(events, MORVI_EVENT_RESTART).empty()) << second;
    }

    // The next start configures again and succeeds once the camera does.
    backend.failConfiguration("a", CaptureConfiguration::Result::Configured);
    engine->start(false);
    EXPECT_EQ(only(drain(), MORVI_EVENT_DEVICE_SOURCE).size(), 1u);
    EXPECT_TRUE(backend.running());
}

// Three failures end in CAMERA_UNAVAILABLE. Only a missing video connection has its own state.
INSTANTIATE_TEST_SUITE_P(
    Results, FailedConfiguration,
    ::testing::Values(ConfigurationFailure{CaptureConfiguration::Result::InputNotCreated,
                                           MORVI_STATE_CAMERA_UNAVAILABLE},
                      ConfigurationFailure{CaptureConfiguration::Result::InputRefused,
                                           MORVI_STATE_CAMERA_UNAVAILABLE},
                      ConfigurationFailure{CaptureConfiguration::Result::OutputRefused,
                                           MORVI_STATE_CAMERA_UNAVAILABLE},
                      ConfigurationFailure{CaptureConfiguration::Result::NoVideoConnection,
                                           MORVI_STATE_NO_VIDEO_CONNECTION}),
    resultName);

// With access denied, the state events stop at ACCESS_DENIED right after STARTING. While access is
// undecided, the start sends only STARTING and waits for answerAccess before going on to
// WAITING_FOR_FRAMES.
TEST_F(SessionLifecycle, DeniedAccessStopsAndAnUndecidedOneAsks) {
    make();
    backend.addDevice(camera("a"));
    backend.setAuthorization(CameraAuthorization::Denied);
    engine->start(false);
    EXPECT_EQ(only(drain(), MORVI_EVENT_STATE),
              (std::vector<Event>{state(MORVI_STATE_CHOOSING_CAMERA), state(MORVI_STATE_STARTING),
                                  state(MORVI_STATE_ACCESS_DENIED)}));

    backend.setAuthorization(CameraAuthorization::NotDetermined);
    engine->start(false);
    EXPECT_EQ(drain(), (std::vector<Event>{state(MORVI_STATE_STARTING)}));
    backend.answerAccess(true);
    EXPECT_EQ(
        only(drain(), MORVI_EVENT_STATE),
        (std::vector<Event>{state(MORVI_STATE_STARTING), state(MORVI_STATE_WAITING_FOR_FRAMES)}));

    // An answer that arrives after a pause changes nothing.
    engine->pause();
    // The start between two pauses leaves an access request pending. The answer arrives when
    // detection is no longer wanted, so it sends nothing and nothing runs.
    engine->start(false);
    engine->pause();
    drain();
    backend.answerAccess(true);
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(backend.running());
}

// One loop runs both ways of ending a session through a member-function pointer. They differ only
// in the closing state: PAUSED for pause, STOPPED for stop.
TEST_F(SessionLifecycle, PauseAndStopEndTheSession) {
    struct Case {
        void (NativeEngine::*call)();
        int closing;
    };
    for (const Case c : {Case{&NativeEngine::pause, MORVI_STATE_PAUSED},
                         Case{&NativeEngine::stop, MORVI_STATE_STOPPED}}) {
        makeRunning();
        ((*engine).*c.call)();
        EXPECT_EQ(drain(), concat({sessionStop(), {state(c.closing)}})) << c.closing;
        EXPECT_FALSE(backend.running());
        // After either call, detection is not wanted, so the tick reports no capture state.
        EXPECT_TRUE(only(tick(), MORVI_EVENT_INTERRUPTED).empty()) << c.closing;
        // The engine is reset and "a" removed so the next makeRunning starts from an empty backend
        // rather than adding the camera twice.
        engine.reset();
        backend.removeDevice("a");
    }
}

// snooze(30) stops like a pause. For ticks 1 to 29, neither a startup stage nor a restart is sent.
TEST_F(SessionLifecycle, SnoozeStopsUntilTheFirstTickAtTheDeadline) {
    makeRunning();
    engine->snooze(30);
    EXPECT_EQ(drain(), concat({sessionStop(), {state(MORVI_STATE_PAUSED)}}));
    EXPECT_FALSE(backend.running());

    for (int second = 1; second < 30; ++second) {
        const auto events = tick();
        EXPECT_TRUE(only(events, MORVI_EVENT_STARTUP_STAGE).empty()) << second;
        EXPECT_TRUE(only(events, MORVI_EVENT_RESTART).empty()) << second;
    }
    // The 30th tick reaches the deadline. The tick's own nine reports come first, then exactly the
    // session start events, and capture runs again.
    const auto end = tick();
    // The tick's own reports (the frames are stale by now), then the session start.
    const std::vector<int> tickCodes{9, 24, 28, 25, 20, 21, 13, 17, 15};
    ASSERT_GT(end.size(), tickCodes.size());
    const std::vector<int> endCodes = codes(end);
    EXPECT_EQ(std::vector<int>(endCodes.begin(), endCodes.begin() + tickCodes.size()), tickCodes);
    EXPECT_EQ(std::vector<Event>(end.begin() + tickCodes.size(), end.end()), sessionStart());
    EXPECT_TRUE(backend.running());
}

// NaN, both infinities, zero and a negative length are each ignored without any event, and the
// session keeps running.
TEST_F(SessionLifecycle, SnoozeLengthsThatAreNoPositiveNumberAreIgnored) {
    makeRunning();
    const double kInf = std::numeric_limits<double>::infinity();
    for (const double length : {std::nan(""), kInf, -kInf, 0.0, -5.0}) {
        engine->snooze(length);
        EXPECT_TRUE(drain().empty()) << length;
    }
    EXPECT_TRUE(backend.running());
}

// 1e300 seconds pauses like any snooze, but twenty ticks bring no startup and capture stays off.
TEST_F(SessionLifecycle, AHugeSnoozeNeverEnds) {
    makeRunning();
    engine->snooze(1e300);
    EXPECT_EQ(drain(), concat({sessionStop(), {state(MORVI_STATE_PAUSED)}}));
    for (int second = 1; second <= 20; ++second)
        EXPECT_TRUE(only(tick(), MORVI_EVENT_STARTUP_STAGE).empty()) << second;
    EXPECT_FALSE(backend.running());
}

// Sleep stops the session and reports SLEEPING. Wake sends only sessionStart(), without the
// STARTING state that an explicit start sends first.
TEST_F(SessionLifecycle, SleepStopsAndWakeRestartsWhatWasWanted) {
    makeRunning();
    workspace.sleep();
    EXPECT_EQ(drain(), concat({sessionStop(), {state(MORVI_STATE_SLEEPING)}}));
    EXPECT_FALSE(backend.running());
    workspace.wake();
    EXPECT_EQ(drain(), sessionStart());
    EXPECT_TRUE(backend.running());
}

// Sleep still sends the stop events after a pause. Wake restores only what was wanted, and after
// the pause that is nothing.
TEST_F(SessionLifecycle, WakeAfterAPauseSendsNothing) {
    makeRunning();
    engine->pause();
    drain();
    workspace.sleep();
    EXPECT_EQ(drain(), concat({sessionStop(), {state(MORVI_STATE_SLEEPING)}}));
    workspace.wake();
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(backend.running());
}

// quality(true, true) rebuilds the running session: the journal shows stop and release, then a
// 1280x720 configuration. The last event is THERMAL with 3 in its second value.
TEST_F(SessionLifecycle, ADetailChangeRebuildsTheRunningSession) {
    makeRunning();
    engine->quality(true, true);
    const auto events = drain();
    EXPECT_EQ(codes(events), (std::vector<int>{20, 21, 36, 3, 14, 12, 36, 3, 13, 17, 15, 28, 25}));
    EXPECT_EQ(events.back(), (Event{MORVI_EVENT_THERMAL, 0, 3}));
    EXPECT_EQ(backend.journal(),
              (std::vector<std::string>{"configure a 640x480", "start", "stop", "release",
                                        "configure a 1280x720", "start"}));

    // The fallback alone rebuilds nothing.
    engine->quality(true, false);
    EXPECT_EQ(codes(drain()), (std::vector<int>{28, 25}));
}

// A runtime error is forwarded with its code as the first value and changes no state.
TEST_F(SessionLifecycle, RuntimeErrorsAreOnlyReported) {
    makeRunning();
    backend.runtimeError(CameraError{5, "posix"});
    EXPECT_EQ(drain(), (std::vector<Event>{{MORVI_EVENT_RUNTIME_ERROR, 5, 0}}));

    // Without an error object the code is 0.
    engine->start(false);
    drain();
    backend.runtimeError(std::nullopt);
    EXPECT_EQ(drain(), (std::vector<Event>{{MORVI_EVENT_RUNTIME_ERROR, 0, 0}}));
}

TEST_F(SessionLifecycle, WritesTheCameraLogOnlyWhileDiagnosticsAreOn) {
    // The log path is built from HOME. The file is removed first so only this test's lines are
    // read.
    const std::filesystem::path file = std::filesystem::path{std::getenv("HOME")} / ".local" /
                                       "share" / "morvi" / "Diagnostics" /
                                       "morvi-native-camera-debug.txt";
    std::filesystem::remove(file);
    make();
    backend.addDevice(camera("a"));
    engine->start(false);
    drain();
    // Nothing is written before logging is turned on.
    EXPECT_FALSE(std::filesystem::exists(file));

    // While logging is on, the rebuild to 1280x720 and the tick after the camera's removal write
    // the six expected lines. The start after logging(false) adds none.
    engine->logging(true);
    engine->quality(true, true);  // rebuilds the session for the new size
    drain();
    backend.removeDevice("a");
    tick();
    engine->logging(false);
    engine->start(false);
    drain();

    std::ifstream in{file};
    std::vector<std::string> messages;
    for (std::string line; std::getline(in, line);)
        messages.push_back(line.substr(line.find(' ') + 1));  // after the time stamp
    // Each expected line is produced by the same message builders the engine logs with, fed the
    // values this scenario leads to.
    const CameraDevice a = camera("a");
    EXPECT_EQ(messages, (std::vector<std::string>{
                            selectedMessage(a, {true, false}),
                            presetMessage("1280x720", true, true),
                            graphMessage({1, 1, 1, {V4L2_PIX_FMT_YUYV}}),
                            startupPhaseMessage(2, 0),
                            sessionRunningMessage(true),
                            deviceMessage({false, false}),
                        }));
}

}  // namespace
}  // namespace morvi::test
