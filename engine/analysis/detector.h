#pragma once

#include <array>
#include <optional>
#include <vector>

#include "analysis/bgra_frame.h"
#include "decision/geometry.h"

namespace morvi {

// The 21 joints of a hand, in the order the hand model reports them.
enum class HandJoint {
    Wrist,
    ThumbCMC,
    ThumbMP,
    ThumbIP,
    ThumbTip,
    IndexMCP,
    IndexPIP,
    IndexDIP,
    IndexTip,
    MiddleMCP,
    MiddlePIP,
    MiddleDIP,
    MiddleTip,
    RingMCP,
    RingPIP,
    RingDIP,
    RingTip,
    LittleMCP,
    LittlePIP,
    LittleDIP,
    LittleTip,
};
inline constexpr int kHandJointCount = 21;

// A located joint: normalised image coordinates, origin at the bottom left, y upward.
struct RecognizedPoint {
    Point location;
    float confidence = 0;
};

struct HandObservation {
    // Empty where the detector cannot return the joint at all.
    std::array<std::optional<RecognizedPoint>, kHandJointCount> joints;

    const std::optional<RecognizedPoint>& joint(HandJoint name) const {
        return joints[static_cast<int>(name)];
    }
};

// Landmark regions, each point relative to the face's bounding box (0..1 across the box,
// origin at the box's bottom left).
struct FaceLandmarks {
    std::vector<Point> outerLips;
    std::vector<Point> faceContour;
    std::vector<Point> leftEyebrow;
    std::vector<Point> rightEyebrow;
};

struct FaceObservation {
    float confidence = 0;
    Rect boundingBox;  // normalised image coordinates, origin at the bottom left
    std::optional<FaceLandmarks> landmarks;
    std::optional<double> yaw;  // radians
};

// Face-landmark and hand-pose detection on one analysis image. Each request may fail on its
// own; the results of the last successful request stay readable until the next one succeeds,
// so the preview can draw them between analyses.
class Detector {
  public:
    virtual ~Detector() = default;
    virtual bool performFace(const BgraFrame& image) = 0;
    virtual bool performHands(const BgraFrame& image) = 0;  // at most two hands
    virtual const std::vector<FaceObservation>& faceResults() const = 0;
    virtual const std::vector<HandObservation>& handResults() const = 0;
};

}  // namespace morvi
