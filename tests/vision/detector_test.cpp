/*
 * Checks OnnxDetector against photos and built composites: the face's box, yaw and landmark
 * layout, the direction a hand points, following a hand across frames, noticing a second hand, the
 * fingertip-to-mouth distance, rejection of malformed frames, and failure with broken model
 * folders. The helpers mark a test as failed when a photo is missing but hand back a blank
 * picture, so the test's own assertions fail instead of crashing. Landmarks come relative to the
 * face box and are mapped into the picture's normalised coordinates before any measurement. Each
 * test builds its own detector, since results and the tracking between frames belong to one
 * instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "decision/face_region.h"
#include "support/temp_folder.h"
#include "vision/composites.h"
#include "vision/face_pipeline.h"
#include "vision/hand_pipeline.h"
#include "vision/onnx_detector.h"
#include "vision/test_images.h"

namespace morvi {
namespace {

// A missing file fails the test yet returns a blank 64 × 64 picture, so the later assertions
// report it.
test::Picture photo(const std::filesystem::path& file) {
    std::optional<test::Picture> picture = test::load_image(file);
    EXPECT_TRUE(picture) << file << " missing: run scripts/install-deps.sh";
    return picture ? *picture : test::Picture(64, 64);
}

// The blank fallback has the composites' own 640 × 480 size.
test::Picture composite(test::Composite kind) {
    std::optional<test::Picture> picture = test::make_composite(kind);
    EXPECT_TRUE(picture) << "composite photos missing: run scripts/install-deps.sh";
    return picture ? *picture : test::Picture(640, 480);
}

// Example: a box at (0.4, 0.6), 0.2 wide and 0.3 high, puts the relative point (0.5, 0.5) at (0.5,
// 0.75).
Point in_image(const Rect& box, Point relative) {
    return {box.x + relative.x * box.width, box.y + relative.y * box.height};
}

std::vector<Point> in_image(const Rect& box, const std::vector<Point>& relative) {
    std::vector<Point> points;
    for (const Point& p : relative) {
        points.push_back(in_image(box, p));
    }
    return points;
}

// Each coordinate is divided by the count before it is added; an empty list never divides and
// returns a default Point.
Point mean(const std::vector<Point>& points) {
    Point sum;
    for (const Point& p : points) {
        sum.x += p.x / points.size();
        sum.y += p.y / points.size();
    }
    return sum;
}

// The nearest confident fingertip's distance from the mouth centre in face widths, measured as
// the analysis does: hypot(dx, aspect · dy) / face box width.
std::optional<double> fingertip_to_mouth(const FaceObservation& face,
                                         const std::vector<HandObservation>& hands, double aspect) {
    // Expects landmarks to be present; every caller asserts them first.
    const Point mouth = mean(in_image(face.boundingBox, face.landmarks->outerLips));
    std::optional<double> nearest;
    for (const HandObservation& hand : hands) {
        for (HandJoint tip : {HandJoint::ThumbTip, HandJoint::IndexTip, HandJoint::MiddleTip,
                              HandJoint::RingTip, HandJoint::LittleTip}) {
            const auto& joint = hand.joint(tip);
            // Tips under 0.3 confidence are ignored; when none remain, the result is empty.
            if (!joint || joint->confidence < 0.3f) {
                continue;
            }
            // The aspect scales dy to the same pixel measure as dx: with aspect 0.75, dx 0.05 and
            // dy 0.04, hypot(0.05, 0.03) ≈ 0.058, which is 0.29 face widths for a box 0.2 wide.
            const double d =
                std::hypot(joint->location.x - mouth.x, aspect * (joint->location.y - mouth.y)) /
                face.boundingBox.width;
            // The first distance found seeds the minimum.
            nearest = std::min(nearest.value_or(d), d);
        }
    }
    return nearest;
}

// A hand's presence is its most confident joint; 0 when no joint was seen.
float presence(const HandObservation& hand) {
    float best = 0;
    for (const auto& joint : hand.joints) {
        if (joint) {
            best = std::max(best, joint->confidence);
        }
    }
    return best;
}

// One face, confident, looking straight ahead, with its landmarks in their anatomical places
// around the mouth.
TEST(OnnxDetectorFace, FindsTheAstronautsFaceWithItsRegions) {
    const test::Picture picture = photo(test::kAstronautPhoto);
    OnnxDetector detector;
    ASSERT_TRUE(detector.performFace(picture.frame()));
    ASSERT_EQ(detector.faceResults().size(), 1u);
    const FaceObservation& face = detector.faceResults()[0];
    EXPECT_GE(face.confidence, 0.5f);
    ASSERT_TRUE(face.yaw);
    EXPECT_LT(std::abs(*face.yaw), 0.2);  // she looks into the camera
    // Her face is in the upper middle of the photo (origin bottom left).
    const Rect& box = face.boundingBox;
    // Box centre near (0.44, 0.76) and width near 0.18 of the picture, each within the given
    // tolerance.
    EXPECT_NEAR(box.x + box.width / 2, 0.44, 0.05);
    EXPECT_NEAR(box.y + box.height / 2, 0.76, 0.05);
    EXPECT_NEAR(box.width, 0.18, 0.04);

    ASSERT_TRUE(face.landmarks);
    const FaceLandmarks& marks = *face.landmarks;
    ASSERT_FALSE(marks.outerLips.empty());
    // Lip points are relative to the box and must stay inside its unit square.
    for (const Point& p : marks.outerLips) {
        EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1) << p.x << ", " << p.y;
    }
    // The extremes by x are the mouth corners; by y its lowest and highest points.
    const auto [lipLeft, lipRight] =
        std::minmax_element(marks.outerLips.begin(), marks.outerLips.end(),
                            [](const Point& a, const Point& b) { return a.x < b.x; });
    const auto [lipLow, lipHigh] =
        std::minmax_element(marks.outerLips.begin(), marks.outerLips.end(),
                            [](const Point& a, const Point& b) { return a.y < b.y; });
    const auto [contourLeft, contourRight] =
        std::minmax_element(marks.faceContour.begin(), marks.faceContour.end(),
                            [](const Point& a, const Point& b) { return a.x < b.x; });
    const auto contourLow =
        std::min_element(marks.faceContour.begin(), marks.faceContour.end(),
                         [](const Point& a, const Point& b) { return a.y < b.y; });
    // The jaw line runs left of, right of and below the mouth; the brows sit above it, the
    // person's left brow on the image's right.
    EXPECT_LT(contourLeft->x, lipLeft->x);
    EXPECT_GT(contourRight->x, lipRight->x);
    EXPECT_LT(contourLow->y, lipLow->y);
    EXPECT_GT(mean(marks.leftEyebrow).y, lipHigh->y);
    EXPECT_GT(mean(marks.rightEyebrow).y, lipHigh->y);
    EXPECT_GT(mean(marks.leftEyebrow).x, mean(marks.rightEyebrow).x);

    // What the face-mode analysis builds from it: a region holding the mouth.
    const double aspect = static_cast<double>(picture.height) / picture.width;
    // Built with the photo's aspect and the measured yaw, the region must contain the mouth
    // centre, which means a distance of exactly 0.
    const auto region =
        FaceRegion::make(in_image(box, marks.faceContour), in_image(box, marks.leftEyebrow),
                         in_image(box, marks.rightEyebrow), box, aspect, *face.yaw);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->distance(mean(in_image(box, marks.outerLips))), 0.0);
}

// One photo with its expected pointing direction, given as a unit vector.
struct HandPhoto {
    const char* name;
    std::filesystem::path file;
    Point pointing;  // rough direction from the wrist to the middle fingertip, y up
};

class OnnxDetectorHandPhoto : public testing::TestWithParam<HandPhoto> {};

TEST_P(OnnxDetectorHandPhoto, FindsOneConfidentHandPointingTheRightWay) {
    const test::Picture picture = photo(GetParam().file);
    OnnxDetector detector;
    ASSERT_TRUE(detector.performHands(picture.frame()));
    ASSERT_EQ(detector.handResults().size(), 1u);
    const HandObservation& hand = detector.handResults()[0];
    EXPECT_GT(presence(hand), 0.9f);
    for (const auto& joint : hand.joints) {
        // Every joint must be present before the wrist and the middle tip are dereferenced below.
        ASSERT_TRUE(joint);
    }
    const Point wrist = hand.joint(HandJoint::Wrist)->location;
    const Point tip = hand.joint(HandJoint::MiddleTip)->location;
    // With a unit pointing vector, along is the cosine of the angle between wrist→tip and that
    // direction; above 0.9 means within about 26 degrees.
    const double length = std::hypot(tip.x - wrist.x, tip.y - wrist.y);
    const double along =
        ((tip.x - wrist.x) * GetParam().pointing.x + (tip.y - wrist.y) * GetParam().pointing.y) /
        length;
    EXPECT_GT(along, 0.9);
}

// Each case's name becomes its test's suffix.
INSTANTIATE_TEST_SUITE_P(Photos, OnnxDetectorHandPhoto,
                         testing::Values(HandPhoto{"lying", test::kHandPhoto, {1, 0}},
                                         HandPhoto{"raised", test::kRaisedHandPhoto, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnnxDetectorHands, FollowsAHandLosesItAndFindsItAgain) {
    const BgraFrame hand = photo(test::kHandPhoto).frame();
    // A freshly built picture of the composites' size, with no hand in it.
    const BgraFrame empty = test::Picture(640, 480).frame();
    OnnxDetector detector;
    ASSERT_TRUE(detector.performHands(hand));
    ASSERT_EQ(detector.handResults().size(), 1u);
    const HandObservation found = detector.handResults()[0];

    // The second frame is searched only in the crop made from the first frame's joints.
    ASSERT_TRUE(detector.performHands(hand));
    ASSERT_EQ(detector.handResults().size(), 1u);
    // The tracked frame must put every joint within 0.03 of where the first, full search put it.
    for (int j = 0; j < kHandJointCount; ++j) {
        const Point a = found.joints[j]->location;
        const Point b = detector.handResults()[0].joints[j]->location;
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 0.03) << "joint " << j;
    }

    // After a frame without a hand the track is gone; the next frame with the hand must find it
    // again by a full search.
    ASSERT_TRUE(detector.performHands(empty));
    EXPECT_TRUE(detector.handResults().empty());
    ASSERT_TRUE(detector.performHands(hand));
    EXPECT_EQ(detector.handResults().size(), 1u);
}

TEST(OnnxDetectorHands, NoticesASecondHandWhileFollowingOne) {
    const BgraFrame one = composite(test::Composite::HandAtMouth).frame();
    const BgraFrame two = composite(test::Composite::TwoHands).frame();
    // With the face request before each hand request, the palm search may wait one frame for
    // the face detector's.
    for (const bool withFace : {false, true}) {
        OnnxDetector detector;
        const auto analyse = [&](const BgraFrame& frame) {
            return (!withFace || detector.performFace(frame)) && detector.performHands(frame);
        };
        // Three frames of one hand establish the tracking before the second hand appears.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(analyse(one));
            ASSERT_EQ(detector.handResults().size(), 1u);
        }
        std::size_t seen = 0;
        // The second hand must turn up within kSearchInterval frames, one more when face requests
        // run; the loop stops early once two are seen.
        const int frames = vision::HandPipeline::kSearchInterval + (withFace ? 1 : 0);
        for (int i = 0; i < frames && seen < 2; ++i) {
            ASSERT_TRUE(analyse(two));
            seen = detector.handResults().size();
        }
        EXPECT_EQ(seen, 2u) << (withFace ? "with" : "without") << " face requests";
    }
}

// A composite with the bounds, [atLeast, below), that its distance in face widths must fall
// within.
struct MouthCase {
    const char* name;
    test::Composite kind;
    double atLeast;
    double below;
};

class OnnxDetectorComposite : public testing::TestWithParam<MouthCase> {};

TEST_P(OnnxDetectorComposite, MeasuresTheFingertipToMouthDistance) {
    const test::Picture picture = composite(GetParam().kind);
    OnnxDetector detector;
    ASSERT_TRUE(detector.performFace(picture.frame()));
    ASSERT_TRUE(detector.performHands(picture.frame()));
    ASSERT_EQ(detector.faceResults().size(), 1u);
    ASSERT_EQ(detector.handResults().size(), 1u);
    const FaceObservation& face = detector.faceResults()[0];
    ASSERT_GE(face.confidence, 0.5f);
    ASSERT_TRUE(face.landmarks);
    // 480 / 640 is the composites' aspect, 0.75.
    const auto distance = fingertip_to_mouth(face, detector.handResults(), 480.0 / 640.0);
    ASSERT_TRUE(distance);
    EXPECT_GE(*distance, GetParam().atLeast);
    EXPECT_LT(*distance, GetParam().below);
}

// A fingertip at the lips must be under 0.3 face widths away; the far hand at least 1.5.
INSTANTIATE_TEST_SUITE_P(
    Composites, OnnxDetectorComposite,
    testing::Values(MouthCase{"fingertip_at_mouth", test::Composite::HandAtMouth, 0.0, 0.3},
                    MouthCase{"hand_far_away", test::Composite::HandFarAway, 1.5, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnnxDetectorInput, RejectsUnreadableFramesAndKeepsTheLastResults) {
    const BgraFrame good = photo(test::kAstronautPhoto).frame();
    OnnxDetector detector;
    ASSERT_TRUE(detector.performFace(good));
    ASSERT_TRUE(detector.performHands(good));
    ASSERT_EQ(detector.faceResults().size(), 1u);

    // Each bad frame breaks one rule: no pixel buffer, a stride shorter than a row of 4-byte
    // pixels, more rows than the buffer holds, zero width, or an all-default frame.
    BgraFrame noPixels = good;
    noPixels.pixels.reset();
    BgraFrame narrowStride = good;
    // Example: a 512-pixel-wide frame gets a stride of 2044 instead of 2048.
    narrowStride.stride = 4 * good.width - 4;
    BgraFrame shortBuffer = good;
    shortBuffer.height = good.height + 1;
    BgraFrame zeroWidth = good;
    zeroWidth.width = 0;
    for (const BgraFrame& bad : {noPixels, narrowStride, shortBuffer, zeroWidth, BgraFrame{}}) {
        EXPECT_FALSE(detector.performFace(bad));
        EXPECT_FALSE(detector.performHands(bad));
        // A rejected request leaves the last good face result in place.
        EXPECT_EQ(detector.faceResults().size(), 1u);
    }
}

// One way to spoil the model folder, named for its test case.
struct BrokenModels {
    const char* name;
    // Fills the folder the detector reads from.
    void (*prepare)(const std::filesystem::path& dir);
};

// Each expected model file exists but holds text, so it is found but cannot be loaded.
void write_garbage(const std::filesystem::path& dir) {
    for (const char* file :
         {vision::FacePipeline::kDetectorFile, vision::FacePipeline::kMeshFile,
          vision::HandPipeline::kPalmFile, vision::HandPipeline::kLandmarkFile}) {
        std::ofstream(dir / file) << "not a model";
    }
}

void swap_models(const std::filesystem::path& dir) {
    // Real models, each where another is expected: loadable but shaped wrongly.
    const std::filesystem::path real = OnnxDetector::defaultModelDirectory();
    const std::array<std::pair<const char*, const char*>, 4> swapped = {{
        {vision::HandPipeline::kPalmFile, vision::FacePipeline::kDetectorFile},
        {vision::HandPipeline::kLandmarkFile, vision::FacePipeline::kMeshFile},
        {vision::FacePipeline::kDetectorFile, vision::HandPipeline::kPalmFile},
        {vision::FacePipeline::kMeshFile, vision::HandPipeline::kLandmarkFile},
    }};
    for (const auto& [from, to] : swapped) {
        // Each real model is copied under another model's file name.
        std::filesystem::copy_file(real / from, dir / to);
    }
}

class OnnxDetectorModels : public testing::TestWithParam<BrokenModels> {};

// The folder is prepared before the detector reads it; two rounds show that failing is lasting and
// not limited to the first request, and no results ever appear.
TEST_P(OnnxDetectorModels, BrokenModelsMakeEveryRequestFail) {
    const TempFolder folder;
    const std::filesystem::path& dir = folder.path();
    GetParam().prepare(dir);

    const BgraFrame frame = photo(test::kAstronautPhoto).frame();
    OnnxDetector detector(dir);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(detector.performFace(frame));
        EXPECT_FALSE(detector.performHands(frame));
    }
    EXPECT_TRUE(detector.faceResults().empty());
    EXPECT_TRUE(detector.handResults().empty());
}

// "missing" leaves the folder empty, so no model file exists at all.
INSTANTIATE_TEST_SUITE_P(
    Models, OnnxDetectorModels,
    testing::Values(BrokenModels{"missing", [](const std::filesystem::path&) {}},
                    BrokenModels{"garbage", write_garbage}, BrokenModels{"swapped", swap_models}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
