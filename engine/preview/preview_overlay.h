#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/detector.h"
#include "decision/detection_mode.h"
#include "decision/face_region.h"
#include "decision/geometry.h"
#include "decision/proximity_gate.h"

namespace morvi {

// The engine state a preview draws from, read on the engine queue between analyses.
struct PreviewSources {
    const std::vector<FaceObservation>& faces;  // the last analysis's face results
    const std::vector<HandObservation>& hands;  // the last analysis's hand results
    const ProximityGate& gate;
    bool fingerFallback;
    DetectionMode detectionMode;
    double lastProcessed;  // uptime of the last analysed frame
    const std::optional<FaceRegion>& previewFaceRegion;
    const std::vector<Point>& previewFacePoints;
};

// The landmarks drawn over one preview picture, in normalised image coordinates with the
// origin at the bottom left.
struct PreviewOverlay {
    std::string mode;
    double timestamp = 0;
    std::vector<Point> mouth;
    Point center;
    std::vector<std::vector<Point>> chains;
    std::vector<Point> tips;
    std::vector<Point> faceRegion;
    std::vector<Point> facePoints;
    std::vector<Point> nearPoints;
};

// The overlay for a frame captured at `now`.
PreviewOverlay preview_overlay(const PreviewSources& sources, double now);

}  // namespace morvi
