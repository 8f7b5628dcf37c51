/*
 * Checks SessionLifecycle, the clock-free state that decides whether frames pass, when a snooze
 * ends, when a stalled session restarts and when camera flags count as changed. Each test builds
 * its own lifecycle and passes wall times in explicitly, all offset from kNow.
 */
#include "core/session_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace morvi {
namespace {

using std::chrono::seconds;

// Fifty years past the clock's epoch, so adding seconds stays well within range and a huge snooze
// must be clamped.
const Clock::WallTime kNow = Clock::WallTime{} + std::chrono::hours(24 * 365 * 50);

TEST(SessionLifecycle, FramesPassOnlyWhileWantedAwakeAndNotSnoozed) {
    SessionLifecycle lifecycle;
    // A new lifecycle admits nothing until want is called.
    EXPECT_FALSE(lifecycle.admitsFrames());
    lifecycle.want();
    EXPECT_TRUE(lifecycle.admitsFrames());
    lifecycle.sleep();
    EXPECT_FALSE(lifecycle.admitsFrames());
    EXPECT_FALSE(lifecycle.mayStart());
    lifecycle.wake();
    // A 60-second snooze from kNow; snooze returns true because 60 is a positive finite length.
    ASSERT_TRUE(lifecycle.snooze(kNow, 60));
    EXPECT_FALSE(lifecycle.admitsFrames());
    // A snooze alone still wants detection: the session may start once it ends.
    EXPECT_TRUE(lifecycle.mayStart());
    // snoozeEnded is true once, at the first time at or past the end: 59 s is early, 60 s ends it,
    // and at 61 s it has already ended.
    EXPECT_FALSE(lifecycle.snoozeEnded(kNow + seconds(59)));
    EXPECT_TRUE(lifecycle.snoozeEnded(kNow + seconds(60)));
    EXPECT_FALSE(lifecycle.snoozeEnded(kNow + seconds(61)));
    // The ended snooze leaves detection wanted, so frames pass again.
    EXPECT_TRUE(lifecycle.admitsFrames());
    lifecycle.release();
    EXPECT_FALSE(lifecycle.admitsFrames());
}

TEST(SessionLifecycle, SnoozeIgnoresLengthsThatAreNotPositiveFiniteNumbers) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Zero, negative, NaN and both infinities are each rejected, and a rejected snooze does not
    // make detection wanted.
    for (const double length : {0.0, -1.0, std::nan(""), kInfinity, -kInfinity}) {
        SessionLifecycle lifecycle;
        EXPECT_FALSE(lifecycle.snooze(kNow, length)) << length;
        EXPECT_FALSE(lifecycle.wanted()) << length;
    }
}

TEST(SessionLifecycle, ASnoozeBeyondTheClockEndsAtItsLatestTime) {
    SessionLifecycle lifecycle;
    // 1e300 seconds overflows any wall time, so the end is clamped to WallTime::max.
    ASSERT_TRUE(lifecycle.snooze(kNow, 1e300));
    EXPECT_FALSE(lifecycle.snoozeEnded(Clock::WallTime::max() - seconds(1)));
    EXPECT_TRUE(lifecycle.snoozeEnded(Clock::WallTime::max()));
}

TEST(SessionLifecycle, RestartsAStalledSessionAtMostOncePerSpacing) {
    SessionLifecycle lifecycle;
    const Clock::WallTime lastFrame = kNow;
    // With the last frame at kNow, 12 s of silence is not yet a stall and 13 s is; the next
    // restart is not due at 28 s but is at 29 s.
    EXPECT_FALSE(lifecycle.restartDue(kNow + seconds(12), lastFrame));
    EXPECT_TRUE(lifecycle.restartDue(kNow + seconds(13), lastFrame));
    EXPECT_FALSE(lifecycle.restartDue(kNow + seconds(28), lastFrame));
    EXPECT_TRUE(lifecycle.restartDue(kNow + seconds(29), lastFrame));
}

TEST(SessionLifecycle, DeviceFlagsAreReportedChangedOncePerChangeAndAfterEachChoice) {
    SessionLifecycle lifecycle;
    const CameraFlags flags{.connected = true, .suspended = false};
    // The first flags count as changed because none were seen before; the same flags again do not.
    EXPECT_TRUE(lifecycle.deviceFlagsChanged(flags));
    EXPECT_FALSE(lifecycle.deviceFlagsChanged(flags));
    // Selecting a device forgets the flags seen, so the same flags count as changed once more.
    lifecycle.select(CameraDevice{.uniqueID = "cam", .localizedName = "Camera"});
    EXPECT_TRUE(lifecycle.deviceFlagsChanged(flags));
    EXPECT_EQ(lifecycle.selectedDevice()->uniqueID, "cam");
}

}  // namespace
}  // namespace morvi
