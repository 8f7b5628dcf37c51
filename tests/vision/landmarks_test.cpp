/*
 * Tests the conversions from model landmark output to observations, and the rotated crops that
 * follow a face or hand into the next frame. Pixel positions become normalised coordinates with y
 * counted up from the bottom. Joints outside the frame keep their place but lose their confidence,
 * and non-finite input gives no joint, rect or observation. Face regions are expressed relative to
 * the face's bounding box.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "vision/face_mesh.h"
#include "vision/hand_landmarks.h"

namespace morvi::vision {
namespace {

// Stands in for a model output that is not a number, which every function under test must reject.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One case for the index tip; expected is none when the joint must be dropped rather than kept
// with zero confidence.
struct JointCase {
    const char* name;
    Vec2 pixel;  // in a 200 × 100 frame
    std::optional<RecognizedPoint> expected;
};

class HandObservationJoint : public testing::TestWithParam<JointCase> {};

// Every other joint sits at the frame centre (100, 50), so only the index tip changes between
// cases. The wrist check shows that an out-of-frame tip does not lower the other joints' 0.8.
TEST_P(HandObservationJoint, TakesThePresenceInsideTheFrameOnly) {
    std::array<Vec2, kHandJointCount> joints{};
    joints.fill({100, 50});
    joints[static_cast<int>(HandJoint::IndexTip)] = GetParam().pixel;
    const HandObservation hand = hand_observation(joints, 200, 100, 0.8f);
    const auto& joint = hand.joint(HandJoint::IndexTip);
    ASSERT_EQ(joint.has_value(), GetParam().expected.has_value());
    if (joint) {
        EXPECT_NEAR(joint->location.x, GetParam().expected->location.x, 1e-12);
        EXPECT_NEAR(joint->location.y, GetParam().expected->location.y, 1e-12);
        EXPECT_FLOAT_EQ(joint->confidence, GetParam().expected->confidence);
    }
    EXPECT_FLOAT_EQ(hand.joint(HandJoint::Wrist)->confidence, 0.8f);
}

INSTANTIATE_TEST_SUITE_P(
    Joints, HandObservationJoint,
    testing::Values(
        // Pixel rows count down from the top; the observation's y counts up from the bottom.
        JointCase{"inside", {50, 25}, RecognizedPoint{{0.25, 0.75}, 0.8f}},
        JointCase{"on_the_corner", {200, 100}, RecognizedPoint{{1.0, 0.0}, 0.8f}},
        JointCase{"beyond_the_left_edge", {-1, 50}, RecognizedPoint{{-0.005, 0.5}, 0.0f}},
        JointCase{"below_the_frame", {100, 101}, RecognizedPoint{{0.5, -0.01}, 0.0f}},
        JointCase{"not_a_number", {kNaN, 50}, std::nullopt},
        JointCase{"infinite", {100, std::numeric_limits<double>::infinity()}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Joint i lies at (100 + i, 200 − 5i), a spread of finite points; one NaN coordinate is enough to
// give no rect.
TEST(HandTrackingRect, NoneForNonFiniteJoints) {
    std::array<Vec2, kHandJointCount> joints{};
    for (int i = 0; i < kHandJointCount; ++i) {
        joints[i] = {100.0 + i, 200.0 - 5 * i};
    }
    ASSERT_TRUE(tracking_rect(joints));
    joints[static_cast<int>(HandJoint::MiddleMCP)].x = kNaN;
    EXPECT_FALSE(tracking_rect(joints));
}

// Point i lies in column i % 20 and row i / 20, 5 pixels apart from (100, 50). For example, i = 45
// is column 5, row 2, at (125, 60).
std::vector<MeshPoint> mesh_on_a_grid() {
    std::vector<MeshPoint> mesh(kFaceMeshPoints);
    for (int i = 0; i < kFaceMeshPoints; ++i) {
        mesh[i] = {100.0 + i % 20 * 5, 50.0 + i / 20 * 5, 0.0};
    }
    return mesh;
}

// The box is x = 100/400 = 0.25 and y = 1 − 165/200 = 0.175, measured from the bottom, and it is
// 95/400 by 115/200 in size. Region points are fractions of the box, with y flipped the same way.
// With every z at 0 the yaw is 0.
TEST(FaceObservationFromMesh, BoxAroundTheMeshAndRegionsRelativeToIt) {
    std::vector<MeshPoint> mesh = mesh_on_a_grid();  // x 100–195, y 50–165 in a 400 × 200 frame
    const auto face = face_observation(mesh, 400, 200, 0.9f);
    ASSERT_TRUE(face);
    EXPECT_FLOAT_EQ(face->confidence, 0.9f);
    EXPECT_DOUBLE_EQ(face->boundingBox.x, 0.25);
    EXPECT_DOUBLE_EQ(face->boundingBox.y, 1.0 - 165.0 / 200);
    EXPECT_DOUBLE_EQ(face->boundingBox.width, 95.0 / 400);
    EXPECT_DOUBLE_EQ(face->boundingBox.height, 115.0 / 200);
    ASSERT_TRUE(face->landmarks);
    const MeshPoint& corner = mesh[kOuterLips[0]];
    EXPECT_NEAR(face->landmarks->outerLips[0].x, (corner.x - 100) / 95, 1e-12);
    EXPECT_NEAR(face->landmarks->outerLips[0].y, (165 - corner.y) / 115, 1e-12);
    EXPECT_EQ(face->landmarks->faceContour.size(), kFaceContour.size());
    EXPECT_DOUBLE_EQ(*face->yaw, 0.0);
}

// Only the cheeks move: they are 40 apart across the image and 40 apart in depth, so the expected
// yaw is atan2(40, 40) = π/4.
TEST(FaceObservationFromMesh, YawGrowsAsTheLeftCheekRecedes) {
    std::vector<MeshPoint> mesh = mesh_on_a_grid();
    mesh[kRightCheek] = {100, 100, -20};
    mesh[kLeftCheek] = {140, 100, 20};
    const auto face = face_observation(mesh, 400, 200, 0.9f);
    ASSERT_TRUE(face);
    EXPECT_NEAR(*face->yaw, std::atan2(40.0, 40.0), 1e-12);
}

// Three ways a mesh is rejected: one NaN depth, every point in one place (a box of zero size), or
// one point too few.
TEST(FaceObservationFromMesh, NoneForAnUnusableMesh) {
    std::vector<MeshPoint> withNaN = mesh_on_a_grid();
    withNaN[17].z = kNaN;
    EXPECT_FALSE(face_observation(withNaN, 400, 200, 0.9f));
    const std::vector<MeshPoint> collapsed(kFaceMeshPoints, MeshPoint{10, 10, 0});
    EXPECT_FALSE(face_observation(collapsed, 400, 200, 0.9f));
    const std::vector<MeshPoint> incomplete(kFaceMeshPoints - 1);
    EXPECT_FALSE(face_observation(incomplete, 400, 200, 0.9f));
}

// The grid mesh turned by `angle` (radians, clockwise on screen) about the grid's centre.
std::vector<MeshPoint> turned_grid(double angle) {
    // The centre (147.5, 107.5) is the middle of the grid's x range 100–195 and y range 50–165.
    // With y counting down the screen, a positive angle turns clockwise.
    std::vector<MeshPoint> mesh = mesh_on_a_grid();
    const Vec2 centre{147.5, 107.5};
    for (MeshPoint& p : mesh) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        p = {centre.x + dx * std::cos(angle) - dy * std::sin(angle),
             centre.y + dx * std::sin(angle) + dy * std::cos(angle), 0.0};
    }
    return mesh;
}

// Each angle must come back as the crop's angle, with the centre unmoved, since the turn is about
// the grid centre.
TEST(FaceTrackingRect, AroundTheMeshWithTheEyesLevel) {
    for (const double angle : {0.0, 0.3, -0.5}) {
        std::vector<MeshPoint> mesh = turned_grid(angle);
        // Eye corners on one grid row, so the eyes lie level in the grid's own frame.
        const auto at_row = [&](int index, int column) {
            // Each call rebuilds the turned grid, so each eye corner takes the turned position of
            // its grid cell: row 2, columns 3 and 16.
            const std::vector<MeshPoint> grid = turned_grid(angle);
            mesh[index] = grid[2 * 20 + column];
        };
        at_row(kRightEyeCorner, 3);
        at_row(kLeftEyeCorner, 16);
        const auto rect = face_tracking_rect(mesh);
        ASSERT_TRUE(rect) << angle;
        // The crop turns with the face, so the face stands upright in it; its side is the
        // grid's longer side (115) grown by the crop scale.
        EXPECT_NEAR(rect->angle, angle, 1e-9) << angle;
        EXPECT_NEAR(rect->center.x, 147.5, 1e-9) << angle;
        EXPECT_NEAR(rect->center.y, 107.5, 1e-9) << angle;
        EXPECT_NEAR(rect->width, 115 * kFaceCropScale, 1e-9) << angle;
        EXPECT_NEAR(rect->height, 115 * kFaceCropScale, 1e-9) << angle;
    }
}

// A NaN eye corner and a short mesh each give no crop.
TEST(FaceTrackingRect, NoneForAnUnusableMesh) {
    std::vector<MeshPoint> withNaN = mesh_on_a_grid();
    withNaN[kLeftEyeCorner].x = kNaN;
    EXPECT_FALSE(face_tracking_rect(withNaN));
    const std::vector<MeshPoint> incomplete(kFaceMeshPoints - 1);
    EXPECT_FALSE(face_tracking_rect(incomplete));
}

}  // namespace
}  // namespace morvi::vision
