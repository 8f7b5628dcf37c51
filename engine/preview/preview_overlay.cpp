/*
 * Builds the landmarks drawn over a preview from the engine's last analysis. The widest face's
 * outer lips are mapped into image coordinates, with their centroid. Each hand gives five finger
 * chains, broken wherever a joint is missing or below 0.3 confidence, plus fingertip points. In
 * face mode with recent data, the face region is added along with the face points within the
 * gate's radius of it. All inputs are references into engine state, read as they stand at the
 * call.
 */
#include "preview/preview_overlay.h"

#include <array>

namespace morvi {

namespace {

constexpr float kMinimumConfidence = 0.3f;
// Face data older than this no longer matches the picture.
constexpr double kFaceDataAge = 0.25;

constexpr int kChainLength = 5;
constexpr int kTipIndex = 4;
constexpr int kAdjacentIndex = 3;
constexpr std::array<std::array<HandJoint, kChainLength>, 5> kChains = {{
    {HandJoint::Wrist, HandJoint::ThumbCMC, HandJoint::ThumbMP, HandJoint::ThumbIP,
     HandJoint::ThumbTip},
    {HandJoint::Wrist, HandJoint::IndexMCP, HandJoint::IndexPIP, HandJoint::IndexDIP,
     HandJoint::IndexTip},
    {HandJoint::Wrist, HandJoint::MiddleMCP, HandJoint::MiddlePIP, HandJoint::MiddleDIP,
     HandJoint::MiddleTip},
    {HandJoint::Wrist, HandJoint::RingMCP, HandJoint::RingPIP, HandJoint::RingDIP,
     HandJoint::RingTip},
    {HandJoint::Wrist, HandJoint::LittleMCP, HandJoint::LittlePIP, HandJoint::LittleDIP,
     HandJoint::LittleTip},
}};

bool confident(const std::optional<RecognizedPoint>& point) {
    return point && point->confidence >= kMinimumConfidence;
}

const FaceObservation* widest(const std::vector<FaceObservation>& faces) {
    const FaceObservation* chosen = nullptr;
    for (const FaceObservation& face : faces) {
        // Strictly wider only, so the first of equally wide faces wins.
        if (!chosen || face.boundingBox.width > chosen->boundingBox.width)
            chosen = &face;
    }
    return chosen;
}

void add_mouth(const std::vector<FaceObservation>& faces, PreviewOverlay& overlay) {
    const FaceObservation* face = widest(faces);
    if (!face || !face->landmarks || face->landmarks->outerLips.empty())
        return;
    const Rect& box = face->boundingBox;
    double sumX = 0;
    double sumY = 0;
    for (const Point& lip : face->landmarks->outerLips) {
        // Lip landmarks are relative to the face box. Box x 0.2, width 0.4 and lip x 0.5 map to
        // 0.2 + 0.5*0.4 = 0.4.
        const Point mapped{box.x + lip.x * box.width, box.y + lip.y * box.height};
        overlay.mouth.push_back(mapped);
        sumX += mapped.x;
        sumY += mapped.y;
    }
    // count is at least one here, because an empty outerLips list returned earlier.
    const auto count = static_cast<double>(overlay.mouth.size());
    overlay.center = {sumX / count, sumY / count};
}

void add_hand(const HandObservation& hand, bool adjacentCounts, bool fingerFallback,
              PreviewOverlay& overlay) {
    for (const auto& chain : kChains) {
        const bool tipUsable = confident(hand.joint(chain[kTipIndex]));
        std::vector<Point> run;
        for (int index = 0; index < kChainLength; ++index) {
            const auto& joint = hand.joint(chain[index]);
            if (!confident(joint)) {
                // A joint that is missing or not confident splits the chain. Wrist, MCP, a weak
                // PIP, DIP and tip give two runs, [wrist, MCP] and [DIP, tip].
                if (!run.empty())
                    overlay.chains.push_back(std::move(run));
                run.clear();
                continue;
            }
            run.push_back(joint->location);
            if (index == kTipIndex)
                overlay.tips.push_back(joint->location);
            // The DIP joint also counts as a tip when the gate is active, or when finger fallback
            // is on and the real tip is not confident. With the gate active and a confident tip,
            // one finger adds two tips.
            if (index == kAdjacentIndex && (adjacentCounts || (fingerFallback && !tipUsable)))
                overlay.tips.push_back(joint->location);
        }
        if (!run.empty())
            overlay.chains.push_back(std::move(run));
    }
}

void add_face_data(const PreviewSources& sources, double now, PreviewOverlay& overlay) {
    // Written as !(age <= limit) so that a NaN age also skips the face data.
    if (!(now - sources.lastProcessed <= kFaceDataAge) ||
        sources.detectionMode != DetectionMode::face)
        return;
    overlay.facePoints = sources.previewFacePoints;
    if (!sources.previewFaceRegion)
        return;
    const FaceRegion& region = *sources.previewFaceRegion;
    overlay.faceRegion = region.polygon();
    for (const Point& point : overlay.facePoints) {
        const auto distance = region.distance(point);
        // A point for which the region gives no distance is never counted as near.
        if (distance && *distance <= sources.gate.radius)
            overlay.nearPoints.push_back(point);
    }
}

}  // namespace

PreviewOverlay preview_overlay(const PreviewSources& sources, double now) {
    PreviewOverlay overlay;
    overlay.mode = name(sources.detectionMode);
    overlay.timestamp = now;
    add_mouth(sources.faces, overlay);
    for (const HandObservation& hand : sources.hands)
        add_hand(hand, sources.gate.active, sources.fingerFallback, overlay);
    add_face_data(sources, now, overlay);
    return overlay;
}

}  // namespace morvi
