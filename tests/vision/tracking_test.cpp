// Following a face and hands from frame to frame finds what a full detection finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "vision/composites.h"
#include "vision/face_pipeline.h"
#include "vision/hand_pipeline.h"
#include "vision/onnx_detector.h"
#include "vision/test_images.h"

namespace morvi {
namespace {

// Normalised image coordinates (origin bottom left), the outer lips first.
std::vector<Point> face_points(const FaceObservation& face) {
    // Each region point is a fraction of the box, so box.x + p.x × box.width gives image
    // coordinates: with box x 0.25 and width 0.2, p.x = 0.5 maps to 0.35. The lips come first, so
    // the first outerLips.size() entries are lip points.
    std::vector<Point> points;
    const Rect& box = face.boundingBox;
    for (const auto* region : {&face.landmarks->outerLips, &face.landmarks->faceContour,
                               &face.landmarks->leftEyebrow, &face.landmarks->rightEyebrow}) {
        for (const Point& p : *region) {
            points.push_back({box.x + p.x * box.width, box.y + p.y * box.height});
        }
    }
    return points;
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Holds copies of the detector's results, which the next perform call replaces.
struct Findings {
    std::vector<FaceObservation> faces;
    std::vector<HandObservation> hands;
};

// Uses EXPECT rather than ASSERT because the function returns a value; a failed detection is
// recorded and its results are still returned.
Findings detect(OnnxDetector& detector, const BgraFrame& frame) {
    EXPECT_TRUE(detector.performFace(frame));
    EXPECT_TRUE(detector.performHands(frame));
    return {detector.faceResults(), detector.handResults()};
}

// The largest distances between corresponding points of two findings, in normalised image
// coordinates; infinite when they disagree on what was found.
struct Shifts {
    double lips = 0;
    // Every face point: the jaw line under a hand is placed less firmly than the lips.
    double face = 0;
    // Wrist and thumb base: in the composites the pasted hand ends at the wrist, a cut-off edge
    // that the landmark model places less firmly than the fingers.
    double handBase = 0;
    double fingers = 0;  // every other joint
};

// Wrist, ThumbCMC and ThumbMP form the base, so these three get the looser bound.
bool in_hand_base(int joint) {
    return joint == static_cast<int>(HandJoint::Wrist) ||
           joint == static_cast<int>(HandJoint::ThumbCMC) ||
           joint == static_cast<int>(HandJoint::ThumbMP);
}

// Faces are compared by their index in the results. Any difference in counts, or any joint missing
// on either side, makes every shift infinite, which fails each bound in the test.
Shifts largest_shifts(const Findings& full, const Findings& followed) {
    if (full.faces.size() != followed.faces.size() || full.hands.size() != followed.hands.size()) {
        return {INFINITY, INFINITY, INFINITY, INFINITY};
    }
    Shifts shifts;
    for (std::size_t f = 0; f < full.faces.size(); ++f) {
        const std::vector<Point> a = face_points(full.faces[f]);
        const std::vector<Point> b = face_points(followed.faces[f]);
        for (std::size_t i = 0; i < a.size(); ++i) {
            shifts.face = std::max(shifts.face, distance(a[i], b[i]));
            if (i < full.faces[f].landmarks->outerLips.size()) {
                shifts.lips = std::max(shifts.lips, distance(a[i], b[i]));
            }
        }
    }
    for (const HandObservation& hand : full.hands) {
        // Hands may come in another order; each is compared with the one whose wrist is nearest.
        const Point wrist = hand.joint(HandJoint::Wrist)->location;
        const auto nearest = std::min_element(
            followed.hands.begin(), followed.hands.end(), [&](const auto& x, const auto& y) {
                return distance(x.joint(HandJoint::Wrist)->location, wrist) <
                       distance(y.joint(HandJoint::Wrist)->location, wrist);
            });
        for (int j = 0; j < kHandJointCount; ++j) {
            if (!hand.joints[j] || !nearest->joints[j]) {
                return {INFINITY, INFINITY, INFINITY, INFINITY};
            }
            // Binds to the field for this joint's group, so the max is taken per group.
            double& shift = in_hand_base(j) ? shifts.handBase : shifts.fingers;
            shift =
                std::max(shift, distance(hand.joints[j]->location, nearest->joints[j]->location));
        }
    }
    return shifts;
}

struct Scene {
    const char* name;
    // Returns none when its source photo is not installed.
    std::optional<test::Picture> (*make)();
};

class FollowingAcrossFrames : public testing::TestWithParam<Scene> {};

// The first detection is a full one; later calls on the same detector follow from the previous
// frame.
TEST_P(FollowingAcrossFrames, FindsTheSamePointsAsAFullDetection) {
    const std::optional<test::Picture> picture = GetParam().make();
    ASSERT_TRUE(picture) << "test photos missing: run scripts/install-deps.sh";
    const BgraFrame frame = picture->frame();
    OnnxDetector detector;
    const Findings full = detect(detector, frame);
    // Frames followed from their predecessor, including the periodic searches of both pipelines.
    const int frames =
        std::max(vision::FacePipeline::kSearchInterval, vision::HandPipeline::kSearchInterval) + 2;
    for (int i = 0; i < frames; ++i) {
        const Shifts shifts = largest_shifts(full, detect(detector, frame));
        // The bounds are in normalised coordinates: 0.01 is 1% of the image's width or height.
        EXPECT_LT(shifts.lips, 0.01) << "frame " << i + 1;
        EXPECT_LT(shifts.face, 0.025) << "frame " << i + 1;
        EXPECT_LT(shifts.fingers, 0.015) << "frame " << i + 1;
        EXPECT_LT(shifts.handBase, 0.05) << "frame " << i + 1;
    }
}

std::optional<test::Picture> astronaut() {
    return test::load_image(test::kAstronautPhoto);
}
std::optional<test::Picture> lying_hand() {
    return test::load_image(test::kHandPhoto);
}
std::optional<test::Picture> raised_hand() {
    return test::load_image(test::kRaisedHandPhoto);
}
std::optional<test::Picture> hand_at_mouth() {
    return test::make_composite(test::Composite::HandAtMouth);
}
std::optional<test::Picture> hand_far_away() {
    return test::make_composite(test::Composite::HandFarAway);
}
std::optional<test::Picture> two_hands() {
    return test::make_composite(test::Composite::TwoHands);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, FollowingAcrossFrames,
    testing::Values(Scene{"astronaut", astronaut}, Scene{"lying_hand", lying_hand},
                    Scene{"raised_hand", raised_hand}, Scene{"hand_at_mouth", hand_at_mouth},
                    Scene{"hand_far_away", hand_far_away}, Scene{"two_hands", two_hands}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives 0 when no face is found, so the loop below keeps going.
double face_width(const OnnxDetector& detector) {
    return detector.faceResults().empty() ? 0.0 : detector.faceResults()[0].boundingBox.width;
}

// Three frames with one face let the detector settle on it. The two-face frames then run until a
// face at least 1.3 times wider is measured, or until a search interval has passed.
TEST(FollowingFaces, ACloserFaceTakesOverWithinTheSearchInterval) {
    const std::optional<test::Picture> one = test::make_faces(false);
    const std::optional<test::Picture> two = test::make_faces(true);
    ASSERT_TRUE(one && two) << "test photos missing: run scripts/install-deps.sh";
    OnnxDetector detector;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(detector.performFace(one->frame()));
        ASSERT_EQ(detector.faceResults().size(), 1u);
    }
    const double far = face_width(detector);
    int frames = 0;
    while (frames < vision::FacePipeline::kSearchInterval && face_width(detector) < 1.3 * far) {
        ASSERT_TRUE(detector.performFace(two->frame()));
        ++frames;
    }
    EXPECT_GT(face_width(detector), 1.3 * far) << "the closer face was never measured";
    // Then it is the one followed.
    ASSERT_TRUE(detector.performFace(two->frame()));
    EXPECT_GT(face_width(detector), 1.3 * far);
}

TEST(FollowingFaces, AFaceThatReturnsIsFoundInItsFirstFrame) {
    const std::optional<test::Picture> face = astronaut();
    ASSERT_TRUE(face) << "test photos missing: run scripts/install-deps.sh";
    // A 640 × 480 picture, white throughout, in which no face can be found.
    const BgraFrame empty = test::Picture(640, 480).frame();
    OnnxDetector detector;
    ASSERT_TRUE(detector.performFace(face->frame()));
    ASSERT_EQ(detector.faceResults().size(), 1u);
    ASSERT_TRUE(detector.performFace(empty));
    EXPECT_TRUE(detector.faceResults().empty());
    ASSERT_TRUE(detector.performFace(face->frame()));
    EXPECT_EQ(detector.faceResults().size(), 1u);
}

}  // namespace
}  // namespace morvi
