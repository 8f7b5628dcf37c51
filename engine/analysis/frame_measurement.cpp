/*
 * Reduces the detector's face and hand observations to the distances the approach decision uses,
 * always from the widest face. measureMouth averages that face's outer-lip landmarks into a mouth
 * point. For each finger of each hand, it lets DetectionPolicy turn the tip's and the adjacent
 * joint's distances into at most one distance. measureFace builds a FaceRegion from the contour
 * and eyebrows, then asks it for the distance of each confident joint and of the palm centre. Both
 * keep the smallest distance, in face widths, and count the points that gave one.
 */
#include "analysis/frame_measurement.h"

#include <array>
#include <cmath>
#include <utility>

#include "decision/detection_policy.h"

namespace morvi {

namespace {

// Compared as 32-bit floats, as the detector reports them.
constexpr float kFingerConfidence = 0.3f;
constexpr float kFacePointConfidence = 0.5f;
constexpr float kFaceConfidence = 0.5f;

// Fingertip and the joint next to it.
constexpr std::array<std::pair<HandJoint, HandJoint>, 5> kFingerPairs{{
    {HandJoint::ThumbTip, HandJoint::ThumbIP},
    {HandJoint::IndexTip, HandJoint::IndexDIP},
    {HandJoint::MiddleTip, HandJoint::MiddleDIP},
    {HandJoint::RingTip, HandJoint::RingDIP},
    {HandJoint::LittleTip, HandJoint::LittleDIP},
}};

// Every joint but the thumb's CMC and the wrist.
constexpr std::array<HandJoint, 19> kFaceJoints{
    HandJoint::ThumbTip,  HandJoint::ThumbIP,   HandJoint::ThumbMP,   HandJoint::IndexTip,
    HandJoint::IndexDIP,  HandJoint::IndexPIP,  HandJoint::IndexMCP,  HandJoint::MiddleTip,
    HandJoint::MiddleDIP, HandJoint::MiddlePIP, HandJoint::MiddleMCP, HandJoint::RingTip,
    HandJoint::RingDIP,   HandJoint::RingPIP,   HandJoint::RingMCP,   HandJoint::LittleTip,
    HandJoint::LittleDIP, HandJoint::LittlePIP, HandJoint::LittleMCP,
};

constexpr std::array<HandJoint, 5> kPalmJoints{HandJoint::Wrist, HandJoint::IndexMCP,
                                               HandJoint::MiddleMCP, HandJoint::RingMCP,
                                               HandJoint::LittleMCP};

std::optional<Point> confidentJoint(const HandObservation& hand, HandJoint joint, float threshold) {
    const auto& point = hand.joint(joint);
    // Written as a negated ≥ so that a NaN confidence is rejected along with a low one.
    if (!point || !(point->confidence >= threshold))
        return std::nullopt;
    return point->location;
}

Point inBox(const Rect& box, Point relative) {
    return {box.x + relative.x * box.width, box.y + relative.y * box.height};
}

std::vector<Point> inBox(const Rect& box, const std::vector<Point>& relative) {
    std::vector<Point> points;
    points.reserve(relative.size());
    for (const Point& p : relative)
        points.push_back(inBox(box, p));
    return points;
}

void keepNearest(FrameMeasurement& measurement, double distance) {
    // An empty nearest takes the first distance; later ones replace it only when strictly smaller.
    if (!measurement.nearest || distance < *measurement.nearest)
        measurement.nearest = distance;
}

}  // namespace

const FaceObservation* widestFace(const std::vector<FaceObservation>& faces) {
    const FaceObservation* widest = nullptr;
    for (const FaceObservation& face : faces) {
        if (!widest || face.boundingBox.width > widest->boundingBox.width)
            widest = &face;
    }
    return widest;
}

std::optional<FaceRegion> faceRegion(const FaceObservation& observation, double aspect) {
    // The negated ≥ also turns away a NaN confidence, and without landmarks there is no polygon to
    // build; a missing yaw counts as 0.
    if (!(observation.confidence >= kFaceConfidence) || !observation.landmarks)
        return std::nullopt;
    const Rect& box = observation.boundingBox;
    const FaceLandmarks& landmarks = *observation.landmarks;
    return FaceRegion::make(inBox(box, landmarks.faceContour), inBox(box, landmarks.leftEyebrow),
                            inBox(box, landmarks.rightEyebrow), box, aspect,
                            observation.yaw.value_or(0.0));
}

FrameMeasurement measureMouth(const std::vector<FaceObservation>& faces,
                              const std::vector<HandObservation>& hands, double aspect,
                              bool episode, bool fallback) {
    FrameMeasurement measurement;
    const FaceObservation* face = widestFace(faces);
    // These checks run before faceFound is set, so a face without lips or a usable width reports
    // no face; the width guard also keeps the later division by it meaningful.
    if (!face || !face->landmarks || face->landmarks->outerLips.empty() ||
        !(face->boundingBox.width > 0))
        return measurement;
    const Rect& box = face->boundingBox;
    const std::vector<Point>& lips = face->landmarks->outerLips;
    Point mean;
    for (const Point& p : lips) {
        mean.x += p.x;
        mean.y += p.y;
    }
    // The mouth is the plain mean of the outer-lip points, taken in box fractions and then mapped
    // into the image.
    const auto count = static_cast<double>(lips.size());
    const Point mouth = inBox(box, {mean.x / count, mean.y / count});
    measurement.faceFound = true;

    const auto jointDistance = [&](const HandObservation& hand,
                                   HandJoint joint) -> std::optional<double> {
        const auto location = confidentJoint(hand, joint, kFingerConfidence);
        if (!location)
            return std::nullopt;
        // aspect (height / width) puts the y difference in width units: with aspect 0.75, dx 0.03
        // and dy 0.04 give hypot(0.03, 0.03) ≈ 0.042, which over a box width of 0.2 is about 0.21
        // face widths.
        const double distance =
            std::hypot(location->x - mouth.x, aspect * (location->y - mouth.y)) / box.width;
        // A broken coordinate from the detector counts like a joint it could not find.
        if (!std::isfinite(distance))
            return std::nullopt;
        return distance;
    };
    for (const HandObservation& hand : hands) {
        for (const auto& [tipJoint, adjacentJoint] : kFingerPairs) {
            const auto tip = jointDistance(hand, tipJoint);
            const auto adjacent = jointDistance(hand, adjacentJoint);
            // DetectionPolicy decides, from both distances and the episode and fallback flags,
            // which distance counts or that none does; a finger that yields none is skipped.
            const auto distance = DetectionPolicy::distance(tip, adjacent, episode, fallback);
            if (!distance)
                continue;
            ++measurement.validCount;
            // With no tip distance, a counted result can only rest on the adjacent joint, so it
            // counts as a fallback.
            if (!tip)
                ++measurement.fallbackCount;
            keepNearest(measurement, *distance);
        }
    }
    return measurement;
}

FaceModeMeasurement measureFace(const std::vector<FaceObservation>& faces,
                                const std::vector<HandObservation>& hands, double aspect) {
    FaceModeMeasurement result;
    const FaceObservation* face = widestFace(faces);
    if (face)
        result.region = faceRegion(*face, aspect);
    if (!result.region)
        return result;
    result.measurement.faceFound = true;

    for (const HandObservation& hand : hands) {
        for (const HandJoint joint : kFaceJoints) {
            if (const auto location = confidentJoint(hand, joint, kFacePointConfidence))
                result.points.push_back(*location);
        }
        Point palm;
        bool wholePalm = true;
        // The palm centre is the mean of the wrist and four knuckles, added only when all five are
        // confident; one missing joint drops it.
        for (const HandJoint joint : kPalmJoints) {
            const auto location = confidentJoint(hand, joint, kFacePointConfidence);
            if (!location) {
                wholePalm = false;
                break;
            }
            palm.x += location->x;
            palm.y += location->y;
        }
        if (wholePalm)
            result.points.push_back({palm.x / kPalmJoints.size(), palm.y / kPalmJoints.size()});
    }
    for (const Point& point : result.points) {
        // A point for which the region gives no distance stays in points for drawing but is
        // neither counted nor compared.
        if (const auto distance = result.region->distance(point)) {
            ++result.measurement.validCount;
            keepNearest(result.measurement, *distance);
        }
    }
    return result;
}

}  // namespace morvi
