/*
 * Tests building a face region from a jaw contour, two brows, the face box, the frame aspect and
 * the yaw. Each case changes one input, then checks whether FaceRegion::make gives a region, where
 * the forehead lies, which hull corners remain and in what order, and how far points are in face
 * widths. uprightFace supplies the base face, and hasVertex looks for a point among the polygon's
 * corners.
 */
#include "decision/face_region.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace morvi {

// Lets googletest print a Point in failure messages; it sits in morvi so that argument-dependent
// lookup finds it.
void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Holds the arguments of FaceRegion::make as one editable bundle, so a variation can change a
// single field and make() passes them all on.
struct FaceInput {
    std::vector<Point> contour;
    std::vector<Point> leftBrow;
    std::vector<Point> rightBrow;
    Rect box;
    double aspect;
    double yaw;

    std::optional<FaceRegion> make() const {
        return FaceRegion::make(contour, leftBrow, rightBrow, box, aspect, yaw);
    }
};

// An upright face: a jaw line of 17 points below level brows.
FaceInput uprightFace() {
    // Angles run from pi to 2 pi, where sine is negative, so the 17 points trace the lower half of
    // an ellipse centred at (0.5, 0.55): i = 8 gives 1.5 pi and the chin at (0.5, 0.35), below
    // brows at y 0.6, so y grows upward.
    FaceInput face;
    for (int i = 0; i < 17; ++i) {
        const double angle = std::numbers::pi * (1.0 + i / 16.0);
        face.contour.push_back({0.5 + 0.15 * std::cos(angle), 0.55 + 0.2 * std::sin(angle)});
    }
    face.leftBrow = {{0.38, 0.6}, {0.40, 0.6}, {0.42, 0.6}, {0.44, 0.6}, {0.46, 0.6}};
    face.rightBrow = {{0.54, 0.6}, {0.56, 0.6}, {0.58, 0.6}, {0.60, 0.6}, {0.62, 0.6}};
    face.box = {0.35, 0.3, 0.3, 0.4};
    face.aspect = 0.75;
    face.yaw = 0.0;
    return face;
}

// Corners rebuilt through arithmetic rarely match exactly, hence the default tolerance; the
// clamped cases pass 0 to demand exact values.
bool hasVertex(const FaceRegion& region, Point p, double tolerance = 1e-12) {
    for (const Point& q : region.polygon()) {
        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance)
            return true;
    }
    return false;
}

struct Variation {
    const char* name;
    std::function<void(FaceInput&)> change;
};

TEST(FaceRegion, RejectsUnusableInput) {
    // The left brow at x = 0 and the right one exactly a tenth of the box width away.
    const auto browsAtSpacing = [](FaceInput& f, double rightX) {
        // With box width 0.5 a tenth is 0.05, so a right brow at x 0.05 is rejected and the next
        // double above it is accepted.
        f.box.width = 0.5;
        f.leftBrow = {{0.0, 0.7}, {0.0, 0.7}};
        f.rightBrow = {{rightX, 0.7}, {rightX, 0.7}};
    };
    const Variation variations[] = {
        {"box width 0", [](FaceInput& f) { f.box.width = 0.0; }},
        {"box height 0", [](FaceInput& f) { f.box.height = 0.0; }},
        {"box width NaN", [](FaceInput& f) { f.box.width = kNaN; }},
        {"box height NaN", [](FaceInput& f) { f.box.height = kNaN; }},
        {"box width infinite", [](FaceInput& f) { f.box.width = kInf; }},
        {"box height infinite", [](FaceInput& f) { f.box.height = kInf; }},
        {"aspect 0", [](FaceInput& f) { f.aspect = 0.0; }},
        {"aspect negative", [](FaceInput& f) { f.aspect = -0.75; }},
        {"aspect infinite", [](FaceInput& f) { f.aspect = kInf; }},
        {"aspect NaN", [](FaceInput& f) { f.aspect = kNaN; }},
        {"yaw 0.66", [](FaceInput& f) { f.yaw = 0.66; }},
        {"yaw -0.66", [](FaceInput& f) { f.yaw = -0.66; }},
        {"yaw NaN", [](FaceInput& f) { f.yaw = kNaN; }},
        {"four contour points", [](FaceInput& f) { f.contour.resize(4); }},
        {"left brow of one point", [](FaceInput& f) { f.leftBrow.resize(1); }},
        {"right brow of one point", [](FaceInput& f) { f.rightBrow.resize(1); }},
        {"contour x 1.0001", [](FaceInput& f) { f.contour[3].x = 1.0001; }},
        {"brow y -0.0001", [](FaceInput& f) { f.rightBrow[1].y = -0.0001; }},
        {"brow x NaN", [](FaceInput& f) { f.leftBrow[0].x = kNaN; }},
        {"contour y infinite", [](FaceInput& f) { f.contour[0].y = kInf; }},
        {"brows a tenth of the box apart", [&](FaceInput& f) { browsAtSpacing(f, 0.1 * 0.5); }},
        {"brows at one spot", [](FaceInput& f) { f.rightBrow = f.leftBrow; }},
        {"everything on one line",
         [](FaceInput& f) {
             // Brows at the top edge: their forehead points are clamped back onto the line.
             for (Point& p : f.contour)
                 p.y = 1.0;
             for (Point& p : f.leftBrow)
                 p.y = 1.0;
             for (Point& p : f.rightBrow)
                 p.y = 1.0;
         }},
    };
    for (const Variation& v : variations) {
        FaceInput face = uprightFace();
        v.change(face);
        EXPECT_EQ(face.make(), std::nullopt) << v.name;
    }

    // These sit just inside the limits the rejections probe: yaw 0.65 against 0.66, and contour x
    // 1.0 against 1.0001.
    const Variation accepted[] = {
        {"unchanged", [](FaceInput&) {}},
        {"yaw 0.65", [](FaceInput& f) { f.yaw = 0.65; }},
        {"yaw -0.65", [](FaceInput& f) { f.yaw = -0.65; }},
        {"contour x 1.0", [](FaceInput& f) { f.contour[3].x = 1.0; }},
        {"brows just over a tenth of the box apart",
         [&](FaceInput& f) { browsAtSpacing(f, std::nextafter(0.1 * 0.5, 1.0)); }},
    };
    for (const Variation& v : accepted) {
        FaceInput face = uprightFace();
        v.change(face);
        EXPECT_NE(face.make(), std::nullopt) << v.name;
    }
}

TEST(FaceRegion, ForeheadLiesAboveUprightBrows) {
    const FaceInput face = uprightFace();
    const auto region = face.make();
    ASSERT_TRUE(region);
    // Box height 0.4 gives a lift of 0.088, so the forehead line runs at y 0.688.
    const double lift = 0.22 * face.box.height;
    // Level brows give a level forehead line, so only its ends are corners.
    EXPECT_TRUE(hasVertex(*region, {0.38, 0.6 + lift}));
    EXPECT_TRUE(hasVertex(*region, {0.62, 0.6 + lift}));
    // The inner brow point lies on the straight line between the two ends, so the hull drops it.
    EXPECT_FALSE(hasVertex(*region, {0.46, 0.6 + lift}));
    EXPECT_EQ(region->width(), 0.3);
    EXPECT_EQ(region->aspect(), 0.75);
}

TEST(FaceRegion, ForeheadFollowsBrowLineWhateverOrderBrowsComeIn) {
    FaceInput face = uprightFace();
    const auto upright = face.make();
    std::swap(face.leftBrow, face.rightBrow);
    const auto swapped = face.make();
    ASSERT_TRUE(upright && swapped);
    EXPECT_EQ(upright->polygon(), swapped->polygon());

    // Brows one above the other: with equal x the left brow starts the brow line, so the
    // forehead lies to its left.
    FaceInput sideways;
    // The brows stack along x 0.5, and the forehead shifts sideways by 0.22 times the box height
    // 0.5, which is 0.11, so the first polygon point has x 0.39.
    sideways.contour = {{0.55, 0.35}, {0.7, 0.4}, {0.7, 0.6}, {0.55, 0.65}, {0.6, 0.5}};
    sideways.leftBrow = {{0.5, 0.38}, {0.5, 0.42}};
    sideways.rightBrow = {{0.5, 0.58}, {0.5, 0.62}};
    sideways.box = {0.45, 0.3, 0.3, 0.5};
    sideways.aspect = 1.0;
    sideways.yaw = 0.0;
    const auto region = sideways.make();
    ASSERT_TRUE(region);
    EXPECT_NEAR(region->polygon().front().x, 0.5 - 0.22 * 0.5, 1e-12);
}

TEST(FaceRegion, ClampsForeheadToImage) {
    // Brows at 0.95 plus the 0.088 lift would reach 1.038, past the image, so both forehead
    // corners must land exactly on 1.0.
    FaceInput high = uprightFace();
    for (Point& p : high.leftBrow)
        p.y = 0.95;
    for (Point& p : high.rightBrow)
        p.y = 0.95;
    const auto clamped = high.make();
    ASSERT_TRUE(clamped);
    EXPECT_TRUE(hasVertex(*clamped, {0.38, 1.0}, 0.0));
    EXPECT_TRUE(hasVertex(*clamped, {0.62, 1.0}, 0.0));

    // A shift that overflows turns the sideways part into NaN, which lands on 0.
    FaceInput overflow = uprightFace();
    overflow.box.height = 2.0;
    overflow.aspect = 1e308;
    const auto region = overflow.make();
    ASSERT_TRUE(region);
    EXPECT_TRUE(hasVertex(*region, {0.0, 1.0}, 0.0));
}

TEST(FaceRegion, HullKeepsOnlyCornersInCounterClockwiseOrder) {
    // Eight points of the unit square collapse to its four corners; the expected order starts at
    // (0, 0) and turns counter-clockwise.
    FaceInput square;
    // Corners shuffled, repeated, with the centre and points on the edges.
    square.contour = {{1, 1}, {0.5, 0.5}, {0, 1}, {1, 0}, {0.5, 0}, {0, 0}, {1, 1}, {1, 0.5}};
    // Brows inside; their forehead is clamped onto the top edge.
    square.leftBrow = {{0.3, 0.9}, {0.4, 0.9}};
    square.rightBrow = {{0.6, 0.9}, {0.7, 0.9}};
    // Box height 0.5 gives a lift of 0.11, which takes brows at 0.9 to 1.01 before the clamp, so
    // the forehead adds no corner beyond the square's.
    square.box = {0.0, 0.0, 0.5, 0.5};
    square.aspect = 1.0;
    square.yaw = 0.0;
    const auto region = square.make();
    ASSERT_TRUE(region);
    EXPECT_EQ(region->polygon(), (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(FaceRegion, MeasuresDistanceInFaceWidths) {
    // A 16:9 frame; the face is the square 0.2–0.8 with its forehead inside.
    FaceInput face;
    face.contour = {{0.2, 0.2}, {0.5, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    face.leftBrow = {{0.35, 0.5}, {0.45, 0.5}};
    face.rightBrow = {{0.55, 0.5}, {0.65, 0.5}};
    // Box width 0.5 is the unit of distance, and box height 0.2 lifts the brows only to 0.544,
    // which keeps the forehead inside so the hull stays the four square corners.
    face.box = {0.2, 0.2, 0.5, 0.2};
    face.aspect = 0.5625;
    face.yaw = 0.0;
    const auto region = face.make();
    ASSERT_TRUE(region);
    ASSERT_EQ(region->polygon().size(), 4u);

    struct Query {
        Point point;
        std::optional<double> expected;
    };
    // Vertical gaps are scaled by the aspect 0.5625, and all gaps are divided by the width 0.5:
    // (0.5, 0.9) lies 0.1 above the top edge, giving 0.1125, and (0.0, 0.5) lies 0.2 to the left,
    // giving 0.4. Points outside the unit square, or not finite, give no distance.
    const Query queries[] = {
        {{0.5, 0.5}, 0.0},
        {{0.2, 0.5}, 0.0},
        {{0.5, 0.9}, 0.1 * 0.5625 / 0.5},
        {{0.0, 0.5}, 0.2 / 0.5},
        {{0.9, 0.95}, std::hypot(0.1, 0.15 * 0.5625) / 0.5},
        {{1.0, 0.0}, std::hypot(0.2, 0.2 * 0.5625) / 0.5},
        {{1.2, 0.5}, std::nullopt},
        {{0.5, -0.01}, std::nullopt},
        {{kNaN, 0.5}, std::nullopt},
        {{0.5, kInf}, std::nullopt},
    };
    for (const Query& q : queries) {
        const auto d = region->distance(q.point);
        SCOPED_TRACE(::testing::Message() << q.point.x << ", " << q.point.y);
        ASSERT_EQ(d.has_value(), q.expected.has_value());
        if (!d)
            continue;
        // Points inside or on an edge must give exactly zero, while outside distances go through
        // square roots and are compared with a tolerance.
        if (*q.expected == 0.0) {
            EXPECT_EQ(*d, 0.0);
        } else {
            EXPECT_NEAR(*d, *q.expected, 1e-12);
        }
    }
}

TEST(FaceRegion, RealisticFaceContainsItsCentre) {
    const auto region = uprightFace().make();
    ASSERT_TRUE(region);
    // The centre lies within the hull of the jaw and forehead, while (0.5, 0.9) lies above the
    // forehead line at 0.688.
    EXPECT_EQ(region->distance({0.5, 0.5}), 0.0);
    EXPECT_GT(*region->distance({0.5, 0.9}), 0.0);
}

}  // namespace
}  // namespace morvi
