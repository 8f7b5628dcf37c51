/*
 * Tests PreviewBuilder with a fake clock and a queue that runs only when a test calls runPending.
 * deliver hands a frame to makePreview with the current fake time, and the encode work waits on
 * previewQueue. poll reads the latest preview JSON and returns {} until a preview exists; the
 * tests rely on a poll to make later frames wanted. The callback records every reported event and
 * whether it ran on the preview queue, so tests can count encodes and see where they ran.
 */
#include "preview/preview_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "preview_test_support.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"

namespace morvi {
namespace {

using nlohmann::json;

// One report from the builder's callback, with isCurrent taken at the moment of the call.
struct Sent {
    EngineEvent event;
    double a;
    double b;
    bool onPreviewQueue;
};

class PreviewBuilderTest : public ::testing::Test {
  protected:
    PreviewSources sources() const {
        return {faces, hands, gate, false, DetectionMode::mouth, 9.9, region, facePoints};
    }

    // Offers a frame captured now, as frame delivery does.
    void deliver(const BgraFrame& frame) {
        builder->makePreview(frame, clock.monotonicSeconds(), sources());
    }

    std::string poll() { return builder->read(true, clock.monotonicSeconds()); }

    FakeClock clock{10.0};
    PumpedQueue previewQueue{clock};
    std::vector<Sent> sent;
    std::unique_ptr<PreviewBuilder> builder = std::make_unique<PreviewBuilder>(
        clock, previewQueue, [this](EngineEvent event, double a, double b) {
            sent.push_back({event, a, b, previewQueue.isCurrent()});
        });

    // A two-tone 1920 by 1080 frame; the preview is expected to come out at 640 by 360.
    const BgraFrame frame = two_tone_frame(1920, 1080, {0, 0, 255, 255}, {255, 0, 0, 255});
    std::vector<FaceObservation> faces;
    std::vector<HandObservation> hands;
    ProximityGate gate;
    std::optional<FaceRegion> region;
    std::vector<Point> facePoints;
};

TEST_F(PreviewBuilderTest, EncodesOnThePreviewQueueAndReportsEveryEncode) {
    EXPECT_EQ(poll(), "{}");
    deliver(frame);
    EXPECT_TRUE(sent.empty()) << "nothing is encoded on the engine queue";
    EXPECT_EQ(poll(), "{}");

    previewQueue.runPending();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event, EngineEvent::PreviewEncode);
    EXPECT_EQ(sent[0].a, 0.0) << "the fake clock stood still while encoding";
    EXPECT_TRUE(sent[0].onPreviewQueue);

    const json preview = json::parse(poll());
    EXPECT_EQ(preview["width"], 640);
    EXPECT_EQ(preview["height"], 360);
    EXPECT_EQ(preview["timestamp"], 10.0);
    EXPECT_EQ(preview["mode"], "mouth");
    const auto picture = decode_preview_image(preview["image"].get<std::string>());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 360);
}

TEST_F(PreviewBuilderTest, EncodesOnlyWhileWantedAndDue) {
    deliver(frame);
    previewQueue.runPending();
    // No poll has come before this delivery, so the queue has nothing to encode.
    EXPECT_TRUE(sent.empty()) << "nobody asked";

    poll();
    deliver(frame);
    clock.advance(0.02);
    deliver(frame);  // the first is still being encoded
    previewQueue.runPending();
    // The second frame arrived 20 ms after the first while the first was still pending, so only
    // one encode ran.
    EXPECT_EQ(sent.size(), 1u);

    clock.advance(0.015);
    deliver(frame);  // 35 ms after the last start
    previewQueue.runPending();
    // 35 ms after the last start is still too early, so no encode is added; one more 15 ms step,
    // 50 ms in all, is enough.
    EXPECT_EQ(sent.size(), 1u);

    clock.advance(0.015);
    deliver(frame);
    previewQueue.runPending();
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PreviewBuilderTest, FailedEncodeIsReportedAndKeepsThePreviousFrame) {
    poll();
    deliver(frame);
    previewQueue.runPending();
    const std::string first = poll();
    ASSERT_NE(first, "{}");

    // A mouth whose numbers JSON cannot carry, then a frame without its pixels.
    FaceObservation face;
    face.boundingBox = {0.2, 0.2, std::numeric_limits<double>::quiet_NaN(), 0.3};
    face.landmarks = FaceLandmarks{{{0.5, 0.5}}, {}, {}, {}};
    faces = {face};
    clock.advance(0.1);
    deliver(frame);
    previewQueue.runPending();

    faces.clear();
    clock.advance(0.1);
    deliver(BgraFrame{1920, 1080, 1920 * 4, nullptr});
    previewQueue.runPending();

    // All three deliveries are reported, including the two that failed, and the preview served is
    // still the first one.
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(poll(), first);
}

TEST_F(PreviewBuilderTest, EncodeFinishingTooLateIsDropped) {
    poll();
    deliver(frame);
    // 0.8 s passes between delivery and encode; the encode is still reported, but its result must
    // be discarded.
    clock.advance(0.8);  // the preview queue was busy elsewhere
    previewQueue.runPending();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(poll(), "{}");
}

TEST_F(PreviewBuilderTest, DestructionWaitsForTheEncodeInFlight) {
    poll();
    deliver(frame);
    // The reset comes before runPending, so the count shows that the destructor let the pending
    // encode finish and report.
    builder.reset();
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace morvi
