#pragma once

#include <array>
#include <optional>
#include <span>

#include "analysis/detector.h"
#include "vision/rotated_rect.h"

namespace morvi::vision {

inline constexpr int kFaceMeshPoints = 468;
// How much larger than the face a crop for the mesh model is.
inline constexpr double kFaceCropScale = 1.5;

// A face-mesh point in frame pixels (y downward); z is the depth on the scale of x, growing
// away from the camera.
struct MeshPoint {
    double x = 0, y = 0, z = 0;
};

// Regions of the 468-point face mesh, each in drawing order.
// Outer lip line, from the right mouth corner along the upper lip and back along the lower.
inline constexpr std::array<int, 20> kOuterLips = {61,  185, 40,  39,  37,  0,  267, 269, 270, 409,
                                                   291, 375, 321, 405, 314, 17, 84,  181, 91,  146};
// Jaw line from the right temple around the chin to the left temple.
inline constexpr std::array<int, 23> kFaceContour = {127, 234, 93,  132, 58,  172, 136, 150,
                                                     149, 176, 148, 152, 377, 400, 378, 379,
                                                     365, 397, 288, 361, 323, 454, 356};
// Eyebrows (the person's own left and right), upper edge outward-in, then lower edge back.
inline constexpr std::array<int, 10> kLeftEyebrow = {300, 293, 334, 296, 336,
                                                     285, 295, 282, 283, 276};
inline constexpr std::array<int, 10> kRightEyebrow = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
// The outermost cheek points, right and left, whose depth difference gives the yaw.
inline constexpr int kRightCheek = 234;
inline constexpr int kLeftCheek = 454;
// The outer corners of the right and left eye, whose line gives the face's roll.
inline constexpr int kRightEyeCorner = 33;
inline constexpr int kLeftEyeCorner = 263;

// The observation for one mesh found in a frame of `width` × `height` pixels: the box around
// the mesh in normalised coordinates (origin bottom left, y up), the regions relative to that
// box, and the yaw (radians; positive when the person's left cheek is farther from the camera).
// None when the mesh is incomplete or not finite.
std::optional<FaceObservation> face_observation(std::span<const MeshPoint> mesh, int width,
                                                int height, float confidence);

// The crop in which to look for the same face in the next frame: around the whole mesh, turned
// so that the eyes lie level, grown by the same factor as a crop made from a face detection. None
// when the mesh is incomplete or not finite.
std::optional<RotatedRect> face_tracking_rect(std::span<const MeshPoint> mesh);

}  // namespace morvi::vision
