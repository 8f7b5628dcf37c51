/*
 * Tests the mouth and face measurements on faces and hands built by the test support helpers, with
 * 0.75 passed as the frame aspect. The mouth cases cover several rules: a thumb tip below 0.3
 * confidence is unusable, and then its neighbouring joint stands in only when the fallback is
 * allowed; during an episode the nearer joint counts; among equally wide faces the first is
 * chosen; and a face without outer lips counts as no face. The face cases check which hand joints
 * are counted, the palm centre, which needs a confident wrist, and that a weak or turned face
 * gives no region and no points.
 */
#include "analysis/frame_measurement.h"

#include <gtest/gtest.h>

#include "support/observations.h"

namespace morvi::test {
namespace {

// Thumb tip 0.2 image widths from the mouth centre (0.5, 0.42), thumb IP 0.1: 0.5 and 0.25
// face widths.
HandObservation thumb(float tipConfidence) {
    return hand({{HandJoint::ThumbTip, {0.7, 0.42}, tipConfidence},
                 {HandJoint::ThumbIP, {0.6, 0.42}, 0.9f}});
}

TEST(MouthMeasurement, JointNextToAnUnusableTipStandsInOnlyWithTheFallback) {
    struct Case {
        float tipConfidence;
        bool episode;
        bool fallback;
        std::optional<double> nearest;
        int fallbackCount;
    };
    for (const Case& c : {
             // At 0.29 the tip is unusable: with the fallback the thumb IP gives 0.25 and counts
             // as one fallback, without it nothing is measured.
             Case{0.29f, false, true, 0.25, 1}, Case{0.29f, false, false, std::nullopt, 0},
             Case{0.3f, false, true, 0.5, 0},   // the tip counts from 0.3 on
             Case{0.9f, true, false, 0.25, 0},  // during an episode the nearer joint counts
         }) {
        const auto m =
            measureMouth({face()}, {thumb(c.tipConfidence)}, 0.75, c.episode, c.fallback);
        const std::string label = std::to_string(c.tipConfidence) + (c.episode ? " episode" : "") +
                                  (c.fallback ? " fallback" : "");
        EXPECT_TRUE(m.faceFound) << label;
        ASSERT_EQ(m.nearest.has_value(), c.nearest.has_value()) << label;
        if (c.nearest) {
            EXPECT_NEAR(*m.nearest, *c.nearest, 1e-9) << label;
        }
        // Every case that measures a distance counts exactly one valid point.
        EXPECT_EQ(m.validCount, c.nearest ? 1 : 0) << label;
        EXPECT_EQ(m.fallbackCount, c.fallbackCount) << label;
    }
}

TEST(MouthMeasurement, MeasuresTheWidestFaceWithTheFrameAspect) {
    FaceObservation narrow = face();
    narrow.boundingBox.width = 0.2;
    FaceObservation twin = face();
    twin.boundingBox.x = 0.0;  // as wide as the other, but later: not chosen
    // 0.1 image heights above the mouth of the first of the two widest faces: 0.075 image
    // widths at 4:3.
    const HandObservation above = hand({{HandJoint::IndexTip, {0.5, 0.52}}});
    // face() comes before twin in the list, so it is the face measured.
    const auto m = measureMouth({narrow, face(), twin}, {above}, 0.75, false, true);
    ASSERT_TRUE(m.nearest);
    // 0.1 image heights times 0.75 gives 0.075 image widths; divided by the face width of 0.4 this
    // is 0.1875.
    EXPECT_NEAR(*m.nearest, 0.075 / 0.4, 1e-9);
}

TEST(MouthMeasurement, FaceWithoutLipsIsNoFace) {
    FaceObservation lipless = face();
    lipless.landmarks->outerLips.clear();
    EXPECT_FALSE(measureMouth({lipless}, {thumb(0.9f)}, 0.75, false, true).faceFound);
    // An empty face list also finds no face.
    EXPECT_FALSE(measureMouth({}, {thumb(0.9f)}, 0.75, false, true).faceFound);
}

TEST(FaceMeasurement, CountsConfidentJointsAndTheWholePalm) {
    const std::vector<JointAt> palm{{HandJoint::Wrist, {0.5, 0.1}},
                                    {HandJoint::IndexMCP, {0.45, 0.2}},
                                    {HandJoint::MiddleMCP, {0.5, 0.2}},
                                    {HandJoint::RingMCP, {0.55, 0.2}},
                                    {HandJoint::LittleMCP, {0.6, 0.2}}};
    const auto whole = measureFace({face()}, {hand(palm)}, 0.75);
    ASSERT_TRUE(whole.region);
    // Four MCP joints (the wrist is not one of the 19) and the palm centre.
    ASSERT_EQ(whole.points.size(), 5u);
    // The palm centre is the mean of the wrist and the four MCP joints: x = (0.5 + 0.45 + 0.5 +
    // 0.55 + 0.6) / 5 = 0.52, y = (0.1 + 4 × 0.2) / 5 = 0.18.
    EXPECT_NEAR(whole.points.back().x, 0.52, 1e-12);
    EXPECT_NEAR(whole.points.back().y, 0.18, 1e-12);

    auto weakWrist = palm;
    weakWrist[0].confidence = 0.49f;
    // A wrist just under the confidence bar removes the palm centre and leaves the four MCP
    // joints.
    EXPECT_EQ(measureFace({face()}, {hand(weakWrist)}, 0.75).points.size(), 4u);

    const auto inside = measureFace({face()}, {hand({{HandJoint::IndexTip, {0.5, 0.42}}})}, 0.75);
    // An index tip exactly at the mouth centre measures a distance of 0.
    EXPECT_EQ(inside.measurement.nearest, 0.0);
    EXPECT_EQ(inside.measurement.validCount, 1);
}

TEST(FaceMeasurement, WeakOrTurnedFaceGivesNoRegion) {
    FaceObservation weak = face();
    weak.confidence = 0.49f;
    FaceObservation turned = face();
    turned.yaw = 0.7;
    // A face confidence of 0.49 and a yaw of 0.7 each cause a face to be rejected on their own.
    for (const FaceObservation& f : {weak, turned}) {
        const auto m = measureFace({f}, {hand({{HandJoint::IndexTip, {0.5, 0.42}}})}, 0.75);
        EXPECT_FALSE(m.region);
        EXPECT_FALSE(m.measurement.faceFound);
        EXPECT_TRUE(m.points.empty());
    }
}

}  // namespace
}  // namespace morvi::test
