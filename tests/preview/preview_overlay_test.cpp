/*
 * Tests preview_overlay, which turns the analysis engine's state and the current time into the
 * PreviewOverlay drawn over the preview. The mouth comes from the outer lips of the widest face,
 * mapped from face-box coordinates into the image. Hand joints become chains from the wrist along
 * each finger, split wherever a joint is missing or below 0.3 confidence. Face region and face
 * points appear only in face mode and only shortly after the last analysis. EngineState owns every
 * input, so each test changes one field and passes the rest at their defaults.
 */
#include "preview/preview_overlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <ostream>

namespace morvi {

// Lets gmock print points as (x, y) in failed matcher messages.
void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A hand whose joint n lies at (n / 100, 0.5), every joint confident unless changed.
HandObservation open_hand() {
    HandObservation hand;
    // 0.9 is well above the 0.3 confidence a joint needs to count as usable.
    for (int n = 0; n < kHandJointCount; ++n)
        hand.joints[n] = RecognizedPoint{{n / 100.0, 0.5}, 0.9f};
    return hand;
}

// Gives the position open_hand puts at a joint; both index the joints by the enum's integer value,
// so expected chains can be written by joint name.
Point at(HandJoint joint) {
    return {static_cast<int>(joint) / 100.0, 0.5};
}

// Only the outer lips and the box are set; the lip points are in coordinates relative to the box.
FaceObservation face_with_lips(Rect box, std::vector<Point> lips) {
    FaceObservation face;
    face.boundingBox = box;
    face.landmarks = FaceLandmarks{};
    face.landmarks->outerLips = std::move(lips);
    return face;
}

// An upright face region around (0.5, 0.5).
FaceRegion face_region() {
    std::vector<Point> contour;
    // 17 points along half an ellipse centred at (0.5, 0.55) with radii 0.15 and 0.2, from x 0.35
    // to 0.65.
    for (int i = 0; i < 17; ++i) {
        const double angle = std::numbers::pi * (1.0 + i / 16.0);
        contour.push_back({0.5 + 0.15 * std::cos(angle), 0.55 + 0.2 * std::sin(angle)});
    }
    const std::vector<Point> left = {{0.38, 0.6}, {0.42, 0.6}, {0.46, 0.6}};
    const std::vector<Point> right = {{0.54, 0.6}, {0.58, 0.6}, {0.62, 0.6}};
    // The dereference assumes make accepts these inputs.
    auto region = FaceRegion::make(contour, left, right, {0.35, 0.3, 0.3, 0.4}, 0.75, 0.0);
    return *region;
}

// The engine state a test changes; sources() views it the way the engine hands it over.
struct EngineState {
    // Defaults give mouth mode, no fallback, no faces or hands and an analysis at 10.0, so
    // overlay(10.0) counts as fresh.
    std::vector<FaceObservation> faces;
    std::vector<HandObservation> hands;
    ProximityGate gate{0.3};
    bool fingerFallback = false;
    DetectionMode mode = DetectionMode::mouth;
    double lastProcessed = 10.0;
    std::optional<FaceRegion> region;
    std::vector<Point> facePoints;

    PreviewOverlay overlay(double now) const {
        return preview_overlay(
            {faces, hands, gate, fingerFallback, mode, lastProcessed, region, facePoints}, now);
    }
};

TEST(PreviewOverlay, MouthOfTheWidestFaceMappedIntoTheImage) {
    EngineState state;
    // The second face's box is at (0.25, 0.125) with size 0.5 x 0.5, so lip (0, 0) maps to (0.25,
    // 0.125) and (1, 0.5) to (0.25 + 0.5, 0.125 + 0.25) = (0.75, 0.375). Their midpoint is (0.5,
    // 0.25), the expected center. The third face ties at width 0.5, and the earlier face wins.
    state.faces = {
        face_with_lips({0.0, 0.0, 0.25, 0.25}, {{0.5, 0.5}}),
        face_with_lips({0.25, 0.125, 0.5, 0.5}, {{0.0, 0.0}, {1.0, 0.5}}),
        face_with_lips({0.5, 0.5, 0.5, 0.25}, {{0.5, 0.5}}),  // as wide, but later
    };
    const PreviewOverlay overlay = state.overlay(10.0);
    EXPECT_THAT(overlay.mouth, ElementsAre(Point{0.25, 0.125}, Point{0.75, 0.375}));
    EXPECT_EQ(overlay.center, (Point{0.5, 0.25}));
    EXPECT_EQ(overlay.mode, "mouth");
    EXPECT_EQ(overlay.timestamp, 10.0);
}

TEST(PreviewOverlay, NoMouthWithoutOuterLips) {
    FaceObservation noLandmarks;
    noLandmarks.boundingBox = {0.2, 0.2, 0.5, 0.5};
    // Three ways to lack a mouth: no faces, a face without landmarks, and landmarks with no outer
    // lips; each yields no mouth points and a center of (0, 0).
    for (const auto& faces :
         {std::vector<FaceObservation>{}, std::vector<FaceObservation>{noLandmarks},
          std::vector<FaceObservation>{face_with_lips({0, 0, 1, 1}, {})}}) {
        EngineState state;
        state.faces = faces;
        const PreviewOverlay overlay = state.overlay(10.0);
        EXPECT_THAT(overlay.mouth, IsEmpty());
        EXPECT_EQ(overlay.center, (Point{0, 0}));
    }
}

TEST(PreviewOverlay, UnusableJointSplitsItsChain) {
    EngineState state;
    HandObservation hand = open_hand();
    // MiddlePIP at 0.2 is dropped, and LittleMCP at 0.3 is kept, so the threshold is inclusive.
    hand.joints[static_cast<int>(HandJoint::MiddlePIP)]->confidence = 0.2f;
    hand.joints[static_cast<int>(HandJoint::RingDIP)].reset();  // the detector gave nothing
    hand.joints[static_cast<int>(HandJoint::LittleMCP)]->confidence = 0.3f;  // just enough
    state.hands = {hand};

    const PreviewOverlay overlay = state.overlay(10.0);
    using J = HandJoint;
    // Thumb, index and little fingers stay whole; middle splits around its PIP into [Wrist, MCP]
    // and [DIP, Tip]; ring loses its DIP, leaving [Wrist, MCP, PIP] and a one-point chain [Tip].
    EXPECT_THAT(overlay.chains,
                ElementsAre(ElementsAre(at(J::Wrist), at(J::ThumbCMC), at(J::ThumbMP),
                                        at(J::ThumbIP), at(J::ThumbTip)),
                            ElementsAre(at(J::Wrist), at(J::IndexMCP), at(J::IndexPIP),
                                        at(J::IndexDIP), at(J::IndexTip)),
                            ElementsAre(at(J::Wrist), at(J::MiddleMCP)),
                            ElementsAre(at(J::MiddleDIP), at(J::MiddleTip)),
                            ElementsAre(at(J::Wrist), at(J::RingMCP), at(J::RingPIP)),
                            ElementsAre(at(J::RingTip)),
                            ElementsAre(at(J::Wrist), at(J::LittleMCP), at(J::LittlePIP),
                                        at(J::LittleDIP), at(J::LittleTip))));
    // All five tips appear although two fingers' chains are broken; each tip joint here is itself
    // usable.
    EXPECT_THAT(overlay.tips, ElementsAre(at(J::ThumbTip), at(J::IndexTip), at(J::MiddleTip),
                                          at(J::RingTip), at(J::LittleTip)));
}

TEST(PreviewOverlay, AdjacentJointIsATipWhenTheMeasurementCanUseIt) {
    struct Case {
        const char* name;
        bool gateActive;
        bool fingerFallback;
        float tipConfidence;
        bool dipIsTip;
    };
    // The index DIP is drawn as a tip when the gate is active, or when the fallback is on and the
    // tip itself is unusable. The tip is drawn whenever its confidence reaches 0.3; 0.29 is just
    // below.
    const Case cases[] = {
        {"gate inactive, fallback off", false, false, 0.9f, false},
        {"gate inactive, fallback off, tip unusable", false, false, 0.1f, false},
        {"gate active", true, false, 0.9f, true},
        {"fallback on, tip usable", false, true, 0.9f, false},
        {"fallback on, tip unusable", false, true, 0.29f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineState state;
        state.gate.active = c.gateActive;
        state.fingerFallback = c.fingerFallback;
        // Only the index DIP and tip are set, so no other finger can contribute tips.
        HandObservation hand;
        hand.joints[static_cast<int>(HandJoint::IndexDIP)] =
            RecognizedPoint{at(HandJoint::IndexDIP), 0.9f};
        hand.joints[static_cast<int>(HandJoint::IndexTip)] =
            RecognizedPoint{at(HandJoint::IndexTip), c.tipConfidence};
        state.hands = {hand};

        const PreviewOverlay overlay = state.overlay(10.0);
        // The same 0.3 cut that decides whether a joint belongs to a chain.
        const bool tipUsable = c.tipConfidence >= 0.3f;
        std::vector<Point> tips;
        if (c.dipIsTip)
            tips.push_back(at(HandJoint::IndexDIP));
        if (tipUsable)
            tips.push_back(at(HandJoint::IndexTip));
        EXPECT_EQ(overlay.tips, tips);
    }
}

TEST(PreviewOverlay, FaceDataOnlyInFaceModeFromARecentAnalysis) {
    const Point inside{0.5, 0.5};
    // far lies inside the image but away from the region, and outsideImage lies beyond the image;
    // all points are shown as given, but only inside counts as near.
    const Point far{0.95, 0.95};
    const Point outsideImage{1.5, 0.5};
    struct Case {
        const char* name;
        DetectionMode mode;
        double analysedBefore;
        bool shown;
    };
    // Data 0.25 s old is shown and 0.3 s old is not, so the cutoff falls between them; mouth mode
    // hides even fresh data.
    const Case cases[] = {
        {"face mode, analysed 0.1 s before", DetectionMode::face, 0.1, true},
        {"face mode, analysed 0.25 s before", DetectionMode::face, 0.25, true},
        {"face mode, analysed 0.3 s before", DetectionMode::face, 0.3, false},
        {"mouth mode", DetectionMode::mouth, 0.1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineState state;
        state.mode = c.mode;
        state.lastProcessed = 10.0;
        state.region = face_region();
        state.facePoints = {inside, far, outsideImage};

        const PreviewOverlay overlay = state.overlay(10.0 + c.analysedBefore);
        if (c.shown) {
            // The region is drawn as the polygon it reports.
            EXPECT_EQ(overlay.faceRegion, state.region->polygon());
            EXPECT_THAT(overlay.facePoints, ElementsAre(inside, far, outsideImage));
            EXPECT_THAT(overlay.nearPoints, ElementsAre(inside));
        } else {
            EXPECT_THAT(overlay.faceRegion, IsEmpty());
            EXPECT_THAT(overlay.facePoints, IsEmpty());
            EXPECT_THAT(overlay.nearPoints, IsEmpty());
        }
    }
}

TEST(PreviewOverlay, FacePointsWithoutARegionAreNeverNear) {
    EngineState state;
    state.mode = DetectionMode::face;
    state.facePoints = {{0.5, 0.5}};
    // 0.1 s after the analysis, so only the missing region keeps the point from being near.
    const PreviewOverlay overlay = state.overlay(10.1);
    EXPECT_EQ(overlay.mode, "face");
    EXPECT_THAT(overlay.faceRegion, IsEmpty());
    EXPECT_THAT(overlay.facePoints, ElementsAre(Point{0.5, 0.5}));
    EXPECT_THAT(overlay.nearPoints, IsEmpty());
}

}  // namespace
}  // namespace morvi
