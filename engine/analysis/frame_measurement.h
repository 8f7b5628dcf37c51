#pragma once

#include <optional>
#include <vector>

#include "analysis/detector.h"
#include "decision/face_region.h"
#include "decision/geometry.h"

namespace morvi {

// One analysed frame reduced to what the approach decision needs.
struct FrameMeasurement {
    bool faceFound = false;
    std::optional<double> nearest;  // face widths
    int validCount = 0;             // fingers (mouth) or points (face) that gave a distance
    int fallbackCount = 0;          // fingers measured at the joint next to an unusable tip
};

// Face mode also yields what the preview draws.
struct FaceModeMeasurement {
    FrameMeasurement measurement;
    std::optional<FaceRegion> region;
    std::vector<Point> points;
};

// The face with the widest bounding box; on equal widths the first. None for no faces.
const FaceObservation* widestFace(const std::vector<FaceObservation>& faces);

// The face polygon of one observation; none for a weak face (confidence below 0.5) or one
// without landmarks. `aspect` is the camera frame's height / width.
std::optional<FaceRegion> faceRegion(const FaceObservation& observation, double aspect);

// Distance of the nearest usable finger from the mouth of the widest face. `episode`: the gate
// was active before this frame; `fallback`: the joint next to an unusable tip may stand in.
FrameMeasurement measureMouth(const std::vector<FaceObservation>& faces,
                              const std::vector<HandObservation>& hands, double aspect,
                              bool episode, bool fallback);

// Distance of the nearest confident hand point (19 joints and the palm centre) from the face
// region of the widest face.
FaceModeMeasurement measureFace(const std::vector<FaceObservation>& faces,
                                const std::vector<HandObservation>& hands, double aspect);

}  // namespace morvi
