/*
 * Builds detector inputs for tests: an all-grey BGRA frame, a hand from a list of joints, and one
 * fixed face whose landmarks are given relative to its bounding box.
 */
#include "support/observations.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace morvi::test {

namespace {

std::vector<Point> ring(Point centre, double rx, double ry, int count) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        // Needs a count of at least 2. With count 9, i = 4 gives an angle of about -1.571, so the
        // face contour's middle point is (0.5, 0.55 - 0.5) = (0.5, 0.05).
        const double angle = -3.14159 * i / (count - 1);  // the lower half, left to right
        points.push_back({centre.x - rx * std::cos(angle), centre.y + ry * std::sin(angle)});
    }
    return points;
}

}  // namespace

BgraFrame greyFrame(int width, int height) {
    // Rows are width * 4 bytes with no padding, and every byte, alpha included, is 128.
    return {width, height, width * 4,
            std::make_shared<const std::vector<std::uint8_t>>(
                static_cast<std::size_t>(width) * height * 4, 128)};
}

HandObservation hand(const std::vector<JointAt>& joints) {
    HandObservation observation;
    for (const JointAt& j : joints)
        observation.joints[static_cast<int>(j.joint)] = RecognizedPoint{j.location, j.confidence};
    return observation;
}

FaceObservation face() {
    FaceObservation observation;
    observation.confidence = 0.95f;
    observation.boundingBox = {0.3, 0.3, 0.4, 0.4};
    FaceLandmarks landmarks;
    // Relative to the box: mouth centre (0.5, 0.3), so (0.5, 0.42) in the image.
    landmarks.outerLips = {{0.4, 0.3}, {0.5, 0.25}, {0.6, 0.3}, {0.5, 0.35}};
    landmarks.faceContour = ring({0.5, 0.55}, 0.45, 0.5, 9);
    landmarks.leftEyebrow = {{0.2, 0.75}, {0.3, 0.78}, {0.4, 0.75}};
    landmarks.rightEyebrow = {{0.6, 0.75}, {0.7, 0.78}, {0.8, 0.75}};
    observation.landmarks = landmarks;
    observation.yaw = 0.0;
    return observation;
}

}  // namespace morvi::test
