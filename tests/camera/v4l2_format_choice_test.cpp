/*
 * Checks three camera pieces. First, how pickFormat chooses among candidate pixel formats and
 * their frame intervals. Second, that V4l2CameraBackend lists only simulated nodes that offer a
 * usable format. Third, that LinuxDeviceOperations notices changes to video nodes in a temporary
 * folder. The format cases run from a table under SCOPED_TRACE, so a failure names its case. The
 * device-watch test depends on call order, because each nodesChanged call compares against what
 * the previous call saw.
 */
#include "camera/v4l2_format_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "camera/linux_device_operations.h"
#include "camera/v4l2_camera_backend.h"
#include "support/simulated_camera/simulated_camera.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

// A V4L2 interval is seconds per frame, so n frames a second is the fraction 1/n. The test reads
// rates back with framesPerSecond, expecting 30 for {1, 30}.
v4l2_fract perSecond(unsigned frames) {
    return {1, frames};
}

// The cases set the rule. The first candidate whose fastest rate is at least 15 wins, and among
// its rates the highest up to 30 is taken, or the slowest above 30 if it has nothing lower. If no
// format reaches 15, the one with the fastest rate wins.
TEST(FormatChoice, TheFirstFormatReachingFifteenFramesWinsAtItsFastestRateUpToThirty) {
    constexpr std::uint32_t yuyv = V4L2_PIX_FMT_YUYV;
    constexpr std::uint32_t mjpeg = V4L2_PIX_FMT_MJPEG;
    struct Case {
        const char* what;
        std::vector<FormatAtSize> candidates;
        std::uint32_t fourcc;
        // Empty when the chosen format lists no intervals, and the pick must then carry none.
        std::optional<unsigned> rate;
    };
    // In the last case, {0, 30} has a zero numerator and {1, 0} a zero denominator; both are
    // skipped, leaving 20.
    const Case cases[] = {
        {"USB 2 at HD: YUYV too slow",
         {{yuyv, {perSecond(10), perSecond(5)}}, {mjpeg, {perSecond(30), perSecond(15)}}},
         mjpeg,
         30},
        {"both fast enough: YUYV needs no decoding",
         {{yuyv, {perSecond(30)}}, {mjpeg, {perSecond(30)}}},
         yuyv,
         30},
        {"exactly fifteen is enough",
         {{yuyv, {perSecond(15)}}, {mjpeg, {perSecond(30)}}},
         yuyv,
         15},
        {"none fast enough: the fastest",
         {{yuyv, {perSecond(5)}}, {mjpeg, {perSecond(10)}}},
         mjpeg,
         10},
        {"sixty is more than needed",
         {{mjpeg, {perSecond(60), perSecond(30), perSecond(15)}}},
         mjpeg,
         30},
        {"only faster than thirty: the slowest of them",
         {{mjpeg, {perSecond(120), perSecond(60)}}},
         mjpeg,
         60},
        {"rates unknown: taken, none asked for",
         {{yuyv, {}}, {mjpeg, {perSecond(30)}}},
         yuyv,
         std::nullopt},
        {"broken fractions are ignored", {{yuyv, {{0, 30}, {1, 0}, perSecond(20)}}}, yuyv, 20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto pick = pickFormat(test.candidates);
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->fourcc, test.fourcc);
        // Presence is compared before the value, because the interval is dereferenced below.
        ASSERT_EQ(pick->interval.has_value(), test.rate.has_value());
        if (test.rate) {
            EXPECT_EQ(framesPerSecond(*pick->interval), *test.rate);
        }
    }
    // An empty candidate list yields no pick at all.
    EXPECT_FALSE(pickFormat({}));
}

// devices() is asked again after the second plug, so the backend sees nodes added after it was
// built.
TEST(FormatChoice, NodesOfferingNeitherYuyvNorMotionJpegAreNoCameras) {
    auto cameras = std::make_shared<test::SimulatedCameras>();
    test::SimulatedCameraProfile infrared;
    infrared.card = "IR Camera";
    infrared.modes = {{V4L2_PIX_FMT_GREY, 640, 360, {30}}};
    cameras->plug(infrared, 1);
    V4l2CameraBackend backend{cameras};
    EXPECT_TRUE(backend.devices().empty());
    cameras->plug(test::SimulatedCameraProfile::usb2(), 2);
    const auto devices = backend.devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].uniqueID, "usb:0bda:58f4");
}

TEST(DeviceWatch, ChangesToVideoNodesAreNoticedAndNothingElse) {
    TempFolder dev;
    // The same temporary folder is passed for both paths.
    LinuxDeviceOperations device{dev.path(), dev.path()};
    // The first call always reports a change; the second, with nothing new, reports none.
    EXPECT_TRUE(device.nodesChanged());  // nothing known yet
    EXPECT_FALSE(device.nodesChanged());
    std::ofstream{dev.path() / "video0"};
    EXPECT_TRUE(device.nodesChanged());
    EXPECT_FALSE(device.nodesChanged());
    // A node not named like a video node changes nothing.
    std::ofstream{dev.path() / "ttyS0"};
    EXPECT_FALSE(device.nodesChanged());
    // The desktop grants access just after the node appears.
    std::filesystem::permissions(dev.path() / "video0", std::filesystem::perms::owner_read);
    // A permission change alone on an existing video node counts as a change.
    EXPECT_TRUE(device.nodesChanged());
    std::filesystem::remove(dev.path() / "video0");
    // Removing the node is a change as well.
    EXPECT_TRUE(device.nodesChanged());
}

}  // namespace
}  // namespace morvi
