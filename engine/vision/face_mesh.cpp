/*
 * Turns a 468-point face mesh in frame pixels into the observation the analysis receives, and into
 * the crop for the next frame. face_observation checks the mesh, takes its axis-aligned bounds as
 * a normalised box with y flipped so the origin is bottom left, and expresses each landmark region
 * relative to that box through region. face_tracking_rect stays in pixels, levels the eye line and
 * grows the bound by the face crop scale. Both give none for a wrong point count or any non-finite
 * coordinate they read.
 */
#include "vision/face_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace morvi::vision {

namespace {

// Each point is normalised by the frame size with y flipped, then put in box units: 0 at the box's
// left or bottom edge, 1 at its right or top. Example: x = 300 in a 640-wide frame with box.x =
// 0.25 and width 0.5 gives (0.469 − 0.25) / 0.5 ≈ 0.44. Indices are used unchecked, so the caller
// must pass a full mesh.
template <std::size_t N>
std::vector<Point> region(std::span<const MeshPoint> mesh, const std::array<int, N>& indices,
                          const Rect& box, int width, int height) {
    std::vector<Point> points;
    points.reserve(N);
    for (int index : indices) {
        const double x = mesh[index].x / width;
        const double y = 1.0 - mesh[index].y / height;
        points.push_back({(x - box.x) / box.width, (y - box.y) / box.height});
    }
    return points;
}

}  // namespace

std::optional<FaceObservation> face_observation(std::span<const MeshPoint> mesh, int width,
                                                int height, float confidence) {
    // Any other length would let the fixed region indices read out of range, and a non-positive
    // size would divide by zero.
    if (mesh.size() != kFaceMeshPoints || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Infinite starting bounds let the first point set all four.
    double left = kInf, right = -kInf, top = kInf, bottom = -kInf;
    for (const MeshPoint& p : mesh) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return std::nullopt;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Bottom is the largest pixel y, so 1 − bottom / height is the box's lower edge with y up;
    // bottom = 360 in a 480-high frame gives 0.25.
    const Rect box{left / width, 1.0 - bottom / height, (right - left) / width,
                   (bottom - top) / height};
    // A mesh collapsed to a line or point would make region divide by zero.
    if (!(box.width > 0 && box.height > 0)) {
        return std::nullopt;
    }

    const MeshPoint& rightCheek = mesh[kRightCheek];
    const MeshPoint& leftCheek = mesh[kLeftCheek];
    const double across = std::hypot(leftCheek.x - rightCheek.x, leftCheek.y - rightCheek.y);

    FaceObservation face;
    face.confidence = confidence;
    face.boundingBox = box;
    // Equal cheek depths give 0; a left cheek deeper by the full cheek span gives π/4.
    face.yaw = std::atan2(leftCheek.z - rightCheek.z, across);
    face.landmarks = FaceLandmarks{region(mesh, kOuterLips, box, width, height),
                                   region(mesh, kFaceContour, box, width, height),
                                   region(mesh, kLeftEyebrow, box, width, height),
                                   region(mesh, kRightEyebrow, box, width, height)};
    return face;
}

std::optional<RotatedRect> face_tracking_rect(std::span<const MeshPoint> mesh) {
    if (mesh.size() != kFaceMeshPoints) {
        return std::nullopt;
    }
    std::array<Vec2, kFaceMeshPoints> points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(mesh[i].x) || !std::isfinite(mesh[i].y)) {
            return std::nullopt;
        }
        points[i] = {mesh[i].x, mesh[i].y};
    }
    // The eye line sets the turn, so the next crop is level with the eyes.
    const double angle = rotation_towards(points[kRightEyeCorner], points[kLeftEyeCorner], 0.0);
    return transformed(bounding_rect(points, angle), {kFaceCropScale, 0.0, 0.0});
}

}  // namespace morvi::vision
