// The engine on simulated USB webcams: frame rate, unplugging and replugging, identity across
// ports, discovery cost and broken pictures, all through the real V4L2 code.

#include <gtest/gtest.h>

#include <cerrno>

#include "base/engine_codes.h"
#include "camera/camera_choice.h"
#include "simulated_engine_fixture.h"

namespace morvi::test {
namespace {

// Finds nothing, successfully: every analysed frame reaches the decision.
class EmptySceneDetector final : public Detector {
  public:
    bool performFace(const BgraFrame&) override { return true; }
    bool performHands(const BgraFrame&) override { return true; }
    const std::vector<FaceObservation>& faceResults() const override { return faces_; }
    const std::vector<HandObservation>& handResults() const override { return hands_; }

  private:
    std::vector<FaceObservation> faces_;
    std::vector<HandObservation> hands_;
};

class SimulatedCamera : public SimulatedEngineFixture {
  protected:
    void SetUp() override {
        SimulatedEngineFixture::SetUp();
        services.makeDetector = [] { return std::make_unique<EmptySceneDetector>(); };
    }

    // Starts on a plugged-in camera and waits for the first analysed frame.
    void runOn(SimulatedCameraProfile profile, bool detail = true) {
        cameras->plug(std::move(profile), 1);
        start(detail);
        ASSERT_TRUE(contains(untilState(MORVI_STATE_ACTIVE), {MORVI_EVENT_STATE, 2, 0}));
    }

    // Ticks the watchdog until the restart, at most `ticks` times; the events of the restart's
    // tick, or none when it did not come.
    std::vector<Event> tickUntilRestart(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            auto events = tick();
            if (contains(events, {MORVI_EVENT_RESTART, 0, 0}))
                return events;
        }
        return {};
    }
};

TEST_F(SimulatedCamera, AUsb2WebcamRunsAtThirtyFramesInMotionJpegAtHdAndInYuyvAtVga) {
    struct Case {
        bool detail;
        std::uint32_t fourcc;
        int width;
    };
    for (const Case test :
         {Case{true, V4L2_PIX_FMT_MJPEG, 1280}, Case{false, V4L2_PIX_FMT_YUYV, 640}}) {
        SCOPED_TRACE(test.detail ? "detail" : "no detail");
        SimulatedCameras& cameras = *this->cameras;
        const int camera = cameras.plug(SimulatedCameraProfile::usb2(), 1);
        start(test.detail);
        const auto events = untilState(MORVI_STATE_ACTIVE);
        ASSERT_TRUE(contains(events, {MORVI_EVENT_STATE, 2, 0}));
        const auto streaming = cameras.streaming(camera);
        ASSERT_TRUE(streaming);
        EXPECT_EQ(streaming->fourcc, test.fourcc);
        EXPECT_EQ(streaming->width, test.width);
        EXPECT_GE(streaming->framesPerSecond, 15);
        EXPECT_EQ(streaming->framesPerSecond, 30);
        // The camera's own picture, decoded, is what the analysis saw.
        EXPECT_TRUE(contains(events, {MORVI_EVENT_SOURCE_SIZE, double(test.width),
                                      test.width == 1280 ? 720.0 : 480.0}));
        // Timed from when the engine took the frame, on the engine's clock.
        EXPECT_EQ(only(events, MORVI_EVENT_PREPARE).front().a, 0);
        engine.reset();
        cameras.unplug(camera);
    }
}

TEST_F(SimulatedCamera, UnpluggedMidSessionTheCameraIsLetGoAndComesBackWithoutAnyoneAsking) {
    const int baseline = openDescriptors();
    runOn(SimulatedCameraProfile::usb2());
    const int running = openDescriptors();
    EXPECT_GT(running, baseline);

    cameras->unplug(0);
    const auto lost = pumpUntil([](const std::vector<Event>& events) {
        return contains(events, {MORVI_EVENT_RUNTIME_ERROR, ENODEV, 0});
    });
    ASSERT_TRUE(contains(lost, {MORVI_EVENT_RUNTIME_ERROR, ENODEV, 0}));
    EXPECT_TRUE(only(lost, MORVI_EVENT_STATE).empty());
    // The device is released at once, not when the camera is back.
    EXPECT_EQ(cameras->openDescriptors(), 0);
    EXPECT_EQ(openDescriptors(), baseline);

    // While it is away: not connected, no output, no restart; stale after eight seconds.
    std::vector<Event> away;
    for (int second = 0; second < 14; ++second) {
        const auto events = tick();
        away.insert(away.end(), events.begin(), events.end());
    }
    EXPECT_TRUE(contains(away, {MORVI_EVENT_DEVICE_FLAGS, 0, 0}));
    EXPECT_TRUE(contains(away, {MORVI_EVENT_CONNECTION_FLAGS, -1, 0}));
    EXPECT_TRUE(contains(away, {MORVI_EVENT_TRACKING, 1, 3}));
    EXPECT_FALSE(contains(away, {MORVI_EVENT_RESTART, 0, 0}));
    EXPECT_TRUE(only(away, MORVI_EVENT_STATE).empty());

    cameras->replug(0, 1);
    const auto restart = tickUntilRestart(16);
    ASSERT_FALSE(restart.empty());
    // Built anew for the camera that is back.
    EXPECT_TRUE(contains(restart, {MORVI_EVENT_DEVICE_SOURCE, 2, 0}));
    EXPECT_TRUE(contains(restart, {MORVI_EVENT_STATE, MORVI_STATE_WAITING_FOR_FRAMES, 0}));
    const auto back = untilState(MORVI_STATE_ACTIVE);
    EXPECT_TRUE(contains(back, {MORVI_EVENT_STATE, MORVI_STATE_ACTIVE, 0}));
    EXPECT_EQ(cameras->openDescriptors(), 1);
    EXPECT_EQ(openDescriptors(), running);
    EXPECT_TRUE(alerts.choices().empty());
}

TEST_F(SimulatedCamera, ACameraGoneDuringSleepIsRebuiltAtWake) {
    runOn(SimulatedCameraProfile::usb2());
    workspace.sleep();
    untilState(MORVI_STATE_SLEEPING);
    // USB comes back enumerated anew: the old descriptor is dead, the node is new.
    cameras->unplug(0);
    cameras->replug(0, 1);
    workspace.wake();
    const auto events = untilState(MORVI_STATE_ACTIVE);
    EXPECT_TRUE(contains(events, {MORVI_EVENT_STATE, MORVI_STATE_ACTIVE, 0}));
    EXPECT_FALSE(contains(events, {MORVI_EVENT_STATE, MORVI_STATE_START_FAILED, 0}));
    EXPECT_EQ(cameras->openDescriptors(), 1);
}

TEST_F(SimulatedCamera, StartRebuildsASessionWhoseCameraWasReplugged) {
    runOn(SimulatedCameraProfile::usb2());
    engine->pause();
    untilState(MORVI_STATE_PAUSED);
    cameras->unplug(0);
    cameras->replug(0, 2);
    engine->start(false);
    const auto events = untilState(MORVI_STATE_ACTIVE);
    EXPECT_TRUE(contains(events, {MORVI_EVENT_STATE, MORVI_STATE_ACTIVE, 0}));
    EXPECT_FALSE(contains(events, {MORVI_EVENT_STATE, MORVI_STATE_START_FAILED, 0}));
    EXPECT_EQ(cameras->openDescriptors(), 1);
}

TEST_F(SimulatedCamera, TheRememberedCameraIsRecognisedOnAnotherPort) {
    for (const bool withSerial : {false, true}) {
        SCOPED_TRACE(withSerial ? "with a serial number" : "without a serial number");
        SimulatedCameraProfile profile = SimulatedCameraProfile::usb2();
        if (withSerial)
            profile.serial = "200901010001";
        const int camera = cameras->plug(profile, 1);
        start();
        ASSERT_TRUE(contains(untilState(MORVI_STATE_ACTIVE), {MORVI_EVENT_STATE, 2, 0}));

        // The running session follows it to the other port. The capture thread notices the loss
        // in real time, the ticks come at once: the loss is awaited, or a busy machine lets all
        // ticks pass before it.
        cameras->unplug(camera);
        ASSERT_TRUE(contains(pumpUntil([](const std::vector<Event>& events) {
                                 return contains(events, {MORVI_EVENT_RUNTIME_ERROR, ENODEV, 0});
                             }),
                             {MORVI_EVENT_RUNTIME_ERROR, ENODEV, 0}));
        cameras->replug(camera, 3);
        ASSERT_FALSE(tickUntilRestart(16).empty());
        EXPECT_TRUE(contains(untilState(MORVI_STATE_ACTIVE), {MORVI_EVENT_STATE, 2, 0}));

        // So does the remembered choice at the next launch, without asking.
        engine.reset();
        cameras->unplug(camera);
        cameras->replug(camera, 4);
        start();
        EXPECT_TRUE(contains(untilState(MORVI_STATE_ACTIVE), {MORVI_EVENT_STATE, 2, 0}));
        EXPECT_TRUE(alerts.choices().empty());
        engine.reset();
        cameras->unplug(camera);
        preferences.remove(kCameraKey);
    }
}

TEST_F(SimulatedCamera, AChoiceRememberedInTheOlderFormStillTakesTheCameraAndIsRenewed) {
    preferences.set(kCameraKey, std::string{"usb-0000:00:14.0-1/USB2.0 HD UVC WebCam"});
    runOn(SimulatedCameraProfile::usb2());
    EXPECT_TRUE(alerts.choices().empty());
    EXPECT_EQ(preferences.getString(kCameraKey), "usb:0bda:58f4");
}

TEST_F(SimulatedCamera, DiscoveryOpensNoNodeWhileNothingChangesInDev) {
    runOn(SimulatedCameraProfile::usb2());
    const int opens = cameras->opens();
    for (int second = 0; second < 5; ++second)
        tick();
    engine->start(false);
    untilState(MORVI_STATE_ACTIVE);
    EXPECT_EQ(cameras->opens(), opens);

    // A camera plugged in is seen at once.
    SimulatedCameraProfile other = SimulatedCameraProfile::usb2();
    other.serial = "X1";
    cameras->plug(other, 2);
    EXPECT_EQ(backend.devices().size(), 2u);
    EXPECT_GT(cameras->opens(), opens);
}

TEST_F(SimulatedCamera, ARowLengthOfZeroIsTakenFromTheWidth) {
    SimulatedCameraProfile profile = SimulatedCameraProfile::usb2();
    profile.bytesPerLineZero = true;
    cameras->plug(profile, 1);
    start(false);
    const auto events = untilState(MORVI_STATE_ACTIVE);
    ASSERT_EQ(cameras->streaming(0)->fourcc, V4L2_PIX_FMT_YUYV);
    EXPECT_TRUE(contains(events, {MORVI_EVENT_SOURCE_SIZE, 640, 480}));
    EXPECT_FALSE(contains(events, {MORVI_EVENT_STAGE, 6, 0}));
}

TEST_F(SimulatedCamera, BrokenPicturesArriveAsFramesWithoutAnImage) {
    struct Case {
        const char* what;
        void (SimulatedCameras::*spoil)(int, int);
        bool detail;
    };
    for (const Case test :
         {Case{"flagged as broken", &SimulatedCameras::flagNextPictures, true},
          Case{"cut-short JPEG", &SimulatedCameras::corruptNextPictures, true},
          Case{"cut-short YUYV", &SimulatedCameras::corruptNextPictures, false}}) {
        SCOPED_TRACE(test.what);
        const int camera = cameras->plug(SimulatedCameraProfile::usb2(), 1);
        // Several in a row: the capture keeps only the newest picture, so on a busy machine a
        // good one may overtake a single broken one before the engine takes it.
        ((*cameras).*test.spoil)(camera, 6);
        start(test.detail);
        const auto events = untilState(MORVI_STATE_ACTIVE);
        const std::vector<Event> withoutImage = {{MORVI_EVENT_RAW_FRAME, 0, 0},
                                                 {MORVI_EVENT_STAGE, 6, 0},
                                                 {MORVI_EVENT_FRAME_ERROR, 0, 0}};
        EXPECT_TRUE(containsRun(events, withoutImage));
        // The good picture after them is analysed as usual.
        EXPECT_TRUE(contains(events, {MORVI_EVENT_STATE, MORVI_STATE_ACTIVE, 0}));
        engine.reset();
        cameras->unplug(camera);
    }
}

}  // namespace
}  // namespace morvi::test
