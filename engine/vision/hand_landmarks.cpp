/*
 * Converts the 21 hand joints in frame pixels into an observation and into the crop used to follow
 * the hand. hand_observation normalises each finite joint with y flipped and scores it by whether
 * it lies in the frame. tracking_rect bounds only the palm and lower joints, turns the box so the
 * fingers point up, and transforms it with kTrackingTransform.
 */
#include "vision/hand_landmarks.h"

#include <array>
#include <cmath>
#include <numbers>

namespace morvi::vision {

namespace {

constexpr int index_of(HandJoint joint) {
    return static_cast<int>(joint);
}

// Palm and the lower finger joints: they move with the hand but not with bending fingers.
constexpr std::array<HandJoint, 11> kTrackingJoints = {
    HandJoint::Wrist,    HandJoint::ThumbCMC,  HandJoint::ThumbMP,   HandJoint::IndexMCP,
    HandJoint::IndexPIP, HandJoint::MiddleMCP, HandJoint::MiddlePIP, HandJoint::RingMCP,
    HandJoint::RingPIP,  HandJoint::LittleMCP, HandJoint::LittlePIP};

constexpr RectTransform kTrackingTransform{2.0, 0.0, -0.1};

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

HandObservation hand_observation(std::span<const Vec2> joints, int width, int height,
                                 float presence) {
    HandObservation hand;
    // Stops at the shorter of the two, so a short span leaves the later joints at their defaults.
    for (std::size_t i = 0; i < joints.size() && i < hand.joints.size(); ++i) {
        const Vec2 p = joints[i];
        if (!finite(p)) {
            // A skipped joint keeps the default RecognizedPoint.
            continue;
        }
        // Edges count as inside: x = width is inside, x = width + 0.1 is not.
        const bool inside = p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height;
        // Example: (320, 120) in a 640 × 480 frame becomes (0.5, 0.75).
        hand.joints[i] = RecognizedPoint{{p.x / width, 1.0 - p.y / height}, inside ? presence : 0};
    }
    return hand;
}

std::optional<RotatedRect> tracking_rect(std::span<const Vec2> joints) {
    // The joint indices below are fixed, so only a full set of joints is accepted.
    if (joints.size() != kHandJointCount) {
        return std::nullopt;
    }
    std::array<Vec2, kTrackingJoints.size()> points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = joints[index_of(kTrackingJoints[i])];
        if (!finite(points[i])) {
            return std::nullopt;
        }
    }
    // Fingers up: the wrist towards the middle of the index, middle and ring knuckles.
    const Vec2 index = joints[index_of(HandJoint::IndexMCP)];
    const Vec2 middle = joints[index_of(HandJoint::MiddleMCP)];
    const Vec2 ring = joints[index_of(HandJoint::RingMCP)];
    // Half the middle knuckle plus a quarter each of the index and ring knuckles: index x 100,
    // ring x 140 and middle x 130 give x = 125.
    const Vec2 knuckles{((index.x + ring.x) / 2 + middle.x) / 2,
                        ((index.y + ring.y) / 2 + middle.y) / 2};
    const double angle =
        rotation_towards(joints[index_of(HandJoint::Wrist)], knuckles, std::numbers::pi / 2);
    return transformed(bounding_rect(points, angle), kTrackingTransform);
}

}  // namespace morvi::vision
