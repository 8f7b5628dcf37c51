// The whole camera path short of a kernel driver: a simulated USB webcam films a real photo,
// the V4L2 code takes and decodes its pictures, and the real detector analyses them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/engine_codes.h"
#include "simulated_engine_fixture.h"
#include "vision/composites.h"
#include "vision/onnx_detector.h"
#include "vision/test_images.h"

namespace morvi::test {
namespace {

// The upper part of the photo in 16:9, where her face is, so that the camera's scaling to its
// HD size keeps the face's proportions.
Picture widescreen(const Picture& photo) {
    Picture wide(photo.width, std::min(photo.height, photo.width * 9 / 16));
    std::copy_n(photo.bgra.begin(), wide.bgra.size(), wide.bgra.begin());
    return wide;
}

class SimulatedWholePath : public SimulatedEngineFixture {
  protected:
    void SetUp() override {
        SimulatedEngineFixture::SetUp();
        services.makeDetector = [] { return std::make_unique<OnnxDetector>(); };
    }

    // The events up to the first analysed frame of a camera filming `picture`.
    std::vector<Event> firstAnalysis(const Picture& picture, bool detail) {
        const int camera = cameras->plug(SimulatedCameraProfile::usb2(), 1);
        cameras->film(camera, picture.frame());
        start(detail);
        return untilState(MORVI_STATE_ACTIVE);
    }
};

TEST_F(SimulatedWholePath, AFaceFilmedInMotionJpegAtHdIsFound) {
    const auto photo = load_image(kAstronautPhoto);
    if (!photo)
        GTEST_SKIP() << "test photo missing";
    const auto events = firstAnalysis(widescreen(*photo), true);
    ASSERT_EQ(cameras->streaming(0)->fourcc, V4L2_PIX_FMT_MJPEG);
    const auto detections = only(events, MORVI_EVENT_DETECTIONS);
    ASSERT_FALSE(detections.empty());
    EXPECT_EQ(detections.front().a, 1);
    // A face and no hand.
    EXPECT_EQ(only(events, MORVI_EVENT_REASON).front().a, 2);
}

TEST_F(SimulatedWholePath, AHandAtTheMouthFilmedInYuyvIsMeasuredAtTheMouth) {
    const auto picture = make_composite(Composite::HandAtMouth);
    if (!picture)
        GTEST_SKIP() << "test photos missing";
    const auto events = firstAnalysis(*picture, false);
    ASSERT_EQ(cameras->streaming(0)->fourcc, V4L2_PIX_FMT_YUYV);
    const auto frames = only(events, MORVI_EVENT_FRAME);
    ASSERT_FALSE(frames.empty());
    EXPECT_GE(frames.front().a, 0);
    EXPECT_LT(frames.front().a, 0.3);
    EXPECT_EQ(frames.front().b, 1);
}

}  // namespace
}  // namespace morvi::test
