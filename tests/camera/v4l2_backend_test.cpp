/*
 * Tests the Linux V4L2 camera backend and its discovery helpers. LinuxDeviceOperations can be
 * pointed at a /dev and a /sys root, so the fixture uses temporary folders of plain files that
 * open but answer no driver queries. The discovery tests skip the device layer and feed
 * camerasFromNodes prepared node information, then check the IDs it derives and how findCamera
 * matches a remembered ID.
 */
#include "camera/v4l2_camera_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "camera/linux_device_operations.h"
#include "camera/v4l2_discovery.h"
#include "desktop/camera_access.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// Runs against the real /dev: devices() and authorization() are called before the skip, so they
// are exercised even on a machine with cameras.
TEST(V4l2Backend, OnThisMachineNothingCrashesAndNoNodeMeansNoCameraButAccess) {
    V4l2CameraBackend backend{std::make_shared<LinuxDeviceOperations>()};
    const auto devices = backend.devices();
    const auto authorization = backend.authorization();
    if (!videoNodes("/dev").empty())
        GTEST_SKIP() << "this machine has video nodes; only the camera-less case is checked";
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(authorization, CameraAuthorization::Authorized);
    // CameraAccess reports Authorized as 1; the denied test shows Denied as 2.
    EXPECT_EQ(CameraAccess::authorization(backend), 1);
    bool granted = false;
    // granted is checked right after the call, so access must be granted through the callback
    // before requestAccess returns.
    backend.requestAccess([&](bool answer) { granted = answer; });
    EXPECT_TRUE(granted);
    // An ID with no node behind it reads as not connected.
    EXPECT_FALSE(backend.flags("usb-0000:00:14.0-1/Webcam").connected);
}

// A /dev of plain files: they exist and open, but no driver answers for them.
class FakeDevTest : public ::testing::Test {
  protected:
    // Creates an empty regular file with that name.
    void node(const std::string& name) { std::ofstream{dev.path() / name}; }

    TempFolder dev;
    TempFolder sys;
    V4l2CameraBackend backend{std::make_shared<LinuxDeviceOperations>(dev.path(), sys.path())};
};

TEST_F(FakeDevTest, OnlyVideoNodesCountInNumberOrderAndNonCaptureNodesAreSkipped) {
    // Only names made of video followed by digits count, ordered by number so video2 comes before
    // video10; videox, video, vbi0 and video1a are left out. The plain files are not capture
    // devices, so no camera is found, yet they open, so access reads as Authorized.
    for (const char* name : {"video10", "video2", "video0", "videox", "video", "vbi0", "video1a"})
        node(name);
    const auto nodes = videoNodes(dev.path());
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].filename(), "video0");
    EXPECT_EQ(nodes[1].filename(), "video2");
    EXPECT_EQ(nodes[2].filename(), "video10");
    EXPECT_TRUE(backend.devices().empty());
    EXPECT_EQ(backend.authorization(), CameraAuthorization::Authorized);
}

TEST_F(FakeDevTest, ANodeThatCannotBeOpenedForLackOfPermissionMeansDenied) {
    // Root is not stopped by permission bits, so the denied case cannot be produced.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens every file";
    node("video0");
    // A node that exists but cannot be opened for lack of permission turns authorization to
    // Denied.
    fs::permissions(dev.path() / "video0", fs::perms::none);
    EXPECT_EQ(backend.authorization(), CameraAuthorization::Denied);
    EXPECT_EQ(CameraAccess::authorization(backend), 2);
}

TEST_F(FakeDevTest, ConfiguringACameraThatIsNotThereFailsToCreateTheInput) {
    FakeClock clock;
    PumpedQueue queue{clock};
    CameraDevice gone;
    gone.uniqueID = "usb-0000:00:14.0-1/Webcam";
    // The delegate holds only the queue; configuring fails with a posix-domain error and no
    // session.
    const auto configuration = backend.configure(gone, true, {&queue, {}, {}, {}});
    EXPECT_EQ(configuration.result, CaptureConfiguration::Result::InputNotCreated);
    EXPECT_EQ(configuration.inputError.domain, "posix");
    EXPECT_FALSE(configuration.session);
}

// Builds node information in field order: path, card name, bus, fixed flag, then USB vendor,
// product and serial, which default to empty.
V4l2NodeInfo node(const char* path, const char* card, const char* bus, bool fixed = false,
                  const char* vendor = "", const char* product = "", const char* serial = "") {
    return {path, card, bus, fixed, vendor, product, serial};
}

TEST(V4l2Discovery, UsbCamerasAreKnownByVendorProductAndSerialAndOthersByPortAndName) {
    // video0 and video2 share vendor, product, bus and card, so the second gets #2; a serial is
    // appended after the product; a non-USB node is named by bus and card.
    const auto cameras = camerasFromNodes({
        node("/dev/video0", "Integrated Camera", "usb-0000:00:14.0-8", true, "04f2", "b6dd"),
        node("/dev/video2", "Integrated Camera", "usb-0000:00:14.0-8", true, "04f2", "b6dd"),
        node("/dev/video4", "C920", "usb-0000:00:14.0-1", false, "046d", "082d", "A1B2C3"),
        node("/dev/video6", "Dummy video device", "platform:v4l2loopback-000"),
    });
    ASSERT_EQ(cameras.size(), 4u);
    EXPECT_EQ(cameras[0].device.uniqueID, "usb:04f2:b6dd");
    EXPECT_EQ(cameras[1].device.uniqueID, "usb:04f2:b6dd#2");
    EXPECT_EQ(cameras[2].device.uniqueID, "usb:046d:082d:A1B2C3");
    EXPECT_EQ(cameras[3].device.uniqueID, "platform:v4l2loopback-000/Dummy video device");
    // The older form, for a choice remembered in it; none where it is the same.
    EXPECT_EQ(cameras[0].device.formerID, "usb-0000:00:14.0-8/Integrated Camera");
    EXPECT_EQ(cameras[1].device.formerID, "usb-0000:00:14.0-8/Integrated Camera#2");
    EXPECT_EQ(cameras[2].device.formerID, "usb-0000:00:14.0-1/C920");
    EXPECT_EQ(cameras[3].device.formerID, "");
    EXPECT_EQ(cameras[1].path, "/dev/video2");
    // The fixed flag makes a camera built in, otherwise external; the USB nodes report transport 1
    // and the platform node 3.
    EXPECT_EQ(cameras[0].device.deviceType, CameraDeviceType::BuiltInWideAngle);
    EXPECT_EQ(cameras[2].device.deviceType, CameraDeviceType::External);
    EXPECT_EQ(cameras[2].device.localizedName, "C920");
    EXPECT_EQ(cameras[2].device.transportType, 1);
    EXPECT_EQ(cameras[3].device.transportType, 3);
    EXPECT_TRUE(cameras[3].device.connected);
    EXPECT_FALSE(cameras[3].device.suspended);
}

TEST(V4l2Discovery, ThePortOnlyTellsIdenticalCamerasApart) {
    // Without a serial, identical vendor and product on different ports add @ and the bus; a
    // camera with a serial needs no port.
    const auto twins = camerasFromNodes({
        node("/dev/video0", "USB Camera", "usb-0000:00:14.0-1", false, "0bda", "58f4"),
        node("/dev/video2", "USB Camera", "usb-0000:00:14.0-2", false, "0bda", "58f4"),
        node("/dev/video4", "USB Camera", "usb-0000:00:14.0-3", false, "0bda", "58f4", "S1"),
    });
    ASSERT_EQ(twins.size(), 3u);
    EXPECT_EQ(twins[0].device.uniqueID, "usb:0bda:58f4@usb-0000:00:14.0-1");
    EXPECT_EQ(twins[1].device.uniqueID, "usb:0bda:58f4@usb-0000:00:14.0-2");
    EXPECT_EQ(twins[2].device.uniqueID, "usb:0bda:58f4:S1");
}

TEST(V4l2Discovery, ARememberedCameraIsFoundOnAnotherPortAndByItsOlderIdentifier) {
    const auto alone = camerasFromNodes(
        {node("/dev/video0", "USB Camera", "usb-0000:00:14.0-4", false, "0bda", "58f4")});
    const auto twins = camerasFromNodes({
        node("/dev/video0", "USB Camera", "usb-0000:00:14.0-1", false, "0bda", "58f4"),
        node("/dev/video2", "USB Camera", "usb-0000:00:14.0-2", false, "0bda", "58f4"),
    });
    struct Case {
        const std::vector<V4l2Camera>* cameras;
        std::string id;
        const char* found;  // the node, or nothing
    };
    // A plain vendor:product ID matches the first such camera even among twins. A port-qualified
    // ID matches that port, or the lone camera when there is no twin. The older bus/name form must
    // match its port exactly. An unknown serial, or an ID missing the product, finds nothing.
    const Case cases[] = {
        {&alone, "usb:0bda:58f4", "/dev/video0"},
        // Was one of two identical cameras, now alone on another port.
        {&alone, "usb:0bda:58f4@usb-0000:00:14.0-2", "/dev/video0"},
        {&alone, "usb-0000:00:14.0-4/USB Camera", "/dev/video0"},
        // The older form named the port, so only the camera on that port is the one.
        {&alone, "usb-0000:00:14.0-1/USB Camera", nullptr},
        {&twins, "usb:0bda:58f4@usb-0000:00:14.0-2", "/dev/video2"},
        {&twins, "usb-0000:00:14.0-2/USB Camera", "/dev/video2"},
        // Chosen while alone; a twin plugged in later does not take its place.
        {&twins, "usb:0bda:58f4", "/dev/video0"},
        {&twins, "usb:0bda:58f4:S1", nullptr},
        {&twins, "usb:0bda", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.id);
        const V4l2Camera* found = findCamera(*test.cameras, test.id);
        if (test.found == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->path, test.found);
    }
}

}  // namespace
}  // namespace morvi
