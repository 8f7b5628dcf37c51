// The one-second watchdog: performance and capture-state reports, stale frames and the stall
// restart.

#include <gtest/gtest.h>

#include <vector>

#include "session_fixture.h"

namespace morvi::test {
namespace {

using Watchdog = SessionFixture;

TEST_F(Watchdog, FirstTickHasNoCpuFigureAndTheSecondHasOne) {
    // The thermal state set before the engine exists is what the first tick's thermal event
    // carries.
    workspace.setThermalState(2);
    make();
    // Compared as a whole list, so any extra or reordered event in the first tick fails the check.
    EXPECT_EQ(tick(), (std::vector<Event>{{MORVI_EVENT_QUEUE_TICK, 0, 0},
                                          {MORVI_EVENT_SOUND, 0, 0.35},
                                          {MORVI_EVENT_THERMAL, 2, 2}}));
    const auto second = tick();
    // Compared by code only, since the CPU and memory figures carried by the second event vary
    // from run to run.
    EXPECT_EQ(codes(second), (std::vector<int>{9, 24, 28, 25}));
    EXPECT_GE(second[1].a, 0);
    EXPECT_GT(second[1].b, 0);  // peak memory in MiB
}

TEST_F(Watchdog, StaleFramesClearTheDecisionEveryTickEvenWhileStopped) {
    make();
    // With no frames at all, ticks 1 to 8 report nothing, and every tick from 9 on reports the
    // stale tracking again.
    for (int second = 1; second <= 12; ++second) {
        const auto stale = only(tick(), MORVI_EVENT_TRACKING);
        if (second <= 8)
            EXPECT_TRUE(stale.empty()) << second;
        else
            EXPECT_EQ(stale, (std::vector<Event>{{MORVI_EVENT_TRACKING, 1, 3}})) << second;
    }
}

TEST_F(Watchdog, StalledSessionRestartsAfterTwelveSecondsThenAtMostEveryFifteen) {
    makeRunning();
    std::vector<int> restarts;
    std::vector<Event> firstRestart;
    // Fifty ticks cover three restarts, 16 ticks apart, starting at second 13.
    for (int second = 1; second <= 50; ++second) {
        const auto events = tick();
        if (only(events, MORVI_EVENT_RESTART).empty())
            continue;
        restarts.push_back(second);
        // Only the first restart's tick is kept, for its full code sequence.
        if (firstRestart.empty())
            firstRestart = events;
    }
    // A restart counts as a start: frames are awaited anew from there.
    EXPECT_EQ(restarts, (std::vector<int>{13, 29, 45}));
    // The whole code sequence of that tick in order, so a change in the order of stopping and
    // starting fails here.
    EXPECT_EQ(codes(firstRestart), (std::vector<int>{9,  24, 28, 25, 20, 21, 13, 17, 15, 10,
                                                     20, 21, 36, 3,  12, 36, 3,  13, 17, 15}));
    // The backend is running again after the restarts.
    EXPECT_TRUE(backend.running());
}

TEST_F(Watchdog, FramesKeepTheSessionFromRestarting) {
    makeRunning();
    for (int second = 1; second <= 30; ++second) {
        // An empty frame on every tick counts as a fresh one, which keeps away both the stale
        // report and the restart.
        backend.deliver(BgraFrame{});
        const auto events = tick();
        EXPECT_TRUE(only(events, MORVI_EVENT_RESTART).empty()) << second;
        EXPECT_TRUE(only(events, MORVI_EVENT_TRACKING).empty()) << second;
    }
}

TEST_F(Watchdog, NoRestartForASuspendedCamera) {
    makeRunning();
    // Twenty ticks pass the 13-second mark at which a stalled session would otherwise restart.
    backend.setSuspended("a", true);
    for (int second = 1; second <= 20; ++second)
        EXPECT_TRUE(only(tick(), MORVI_EVENT_RESTART).empty()) << second;
}

}  // namespace
}  // namespace morvi::test
