/*
 * Runs the two face models per frame and keeps one crop to follow between frames. run asks
 * searchDue whether the detector is due, lets a detected face replace the followed crop unless the
 * two overlap, places the mesh with placeMesh, and searches again in the same frame when a
 * followed face vanishes. placeMesh writes the next frame's crop into tracked_, so the mesh output
 * steers the following frame; a model failure or a frame without a face clears it. scratch_ and
 * points_ are buffers reused by every call.
 */
#include "vision/face_pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace morvi::vision {

namespace {

constexpr int kDetectorSize = 128;
constexpr int kMeshSize = 192;
constexpr std::array<int, 4> kAnchorStrides = {8, 16, 16, 16};
constexpr int kDetectorKeypoints = 6;  // eyes, nose tip, mouth, ears
constexpr int kRightEye = 0;
constexpr int kLeftEye = 1;
constexpr float kMinDetectionScore = 0.5f;
constexpr double kMergeOverlap = 0.3;
// Below this the mesh model says the crop holds no face; the analysis uses the same bar.
constexpr float kMinPresence = 0.5f;
// A detected face whose crop overlaps the followed one this much is the followed face.
constexpr double kSameFaceOverlap = 0.3;

// 896 anchors, each with a box, six keypoints and a score.
const ModelShape kDetectorShape{{1, 3, kDetectorSize, kDetectorSize}, {896 * 16, 896}};
// Mesh output: x, y and depth per point in input pixels, and one presence logit.
const ModelShape kMeshShape{{1, 3, kMeshSize, kMeshSize}, {kFaceMeshPoints * 3, 1}};

}  // namespace

std::unique_ptr<FacePipeline> FacePipeline::load(Ort::Env& env, const std::filesystem::path& dir,
                                                 std::string& error) {
    // A failure in either load leaves `error` as OnnxModel::load set it and returns null, so a
    // pipeline holds both models.
    auto detector = OnnxModel::load(env, dir / kDetectorFile, kDetectorShape, error);
    if (!detector) {
        return nullptr;
    }
    auto mesh = OnnxModel::load(env, dir / kMeshFile, kMeshShape, error);
    if (!mesh) {
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<FacePipeline>(new FacePipeline(std::move(detector), std::move(mesh)));
}

FacePipeline::FacePipeline(std::unique_ptr<OnnxModel> detector, std::unique_ptr<OnnxModel> mesh)
    : detector_(std::move(detector)),
      mesh_(std::move(mesh)),
      decoder_(kDetectorSize, kAnchorStrides, kDetectorKeypoints) {}

bool FacePipeline::run(const BgraFrame& frame, std::vector<FaceObservation>& faces,
                       std::string& error) {
    faces.clear();
    const bool searched = searchDue(frame);
    detectorRan_ = searched;
    // Read only after searchDue, which drops a crop made for a different frame size.
    std::optional<RotatedRect> crop = tracked_;
    bool following = crop.has_value();
    std::optional<RotatedRect> found;
    if (searched && !detect(frame, found, error)) {
        // After a detector failure nothing is followed, so the next frame searches.
        tracked_.reset();
        return false;
    }
    // The widest face is the one measured; a followed face that is not it gives way.
    if (found && !(crop && bounds_overlap(*found, *crop) > kSameFaceOverlap)) {
        // Example: following a face, a search finds one overlapping it by only 0.2; the detected
        // crop replaces the followed one and following turns false, so a miss there does not
        // trigger the same-frame search.
        crop = std::exchange(found, std::nullopt);
        following = false;
    }
    // With nothing followed and nothing found this succeeds with no face.
    bool ok = !crop || placeMesh(frame, *crop, faces, error);
    if (ok && faces.empty() && following) {
        // The followed face is gone: look for a face in this very frame.
        if (!searched) {
            // Counts as a search: the next periodic one is a full interval away, and detectorRan()
            // reports it.
            framesSinceSearch_ = 0;
            detectorRan_ = true;
            ok = detect(frame, found, error);
        }
        // When the periodic search found a face overlapping the lost one, `found` still holds it,
        // so the mesh is tried once more on the detector's own crop.
        ok = ok && (!found || placeMesh(frame, *found, faces, error));
    }
    if (!ok || faces.empty()) {
        // placeMesh leaves the old crop when presence is too low, and sets a new one even when
        // face_observation rejects the mesh; both cases are cleared here.
        tracked_.reset();
    }
    return ok;
}

bool FacePipeline::searchDue(const BgraFrame& frame) {
    if (frame.width != width_ || frame.height != height_) {
        // Crops are in pixels of the previous frame size.
        tracked_.reset();
        width_ = frame.width;
        height_ = frame.height;
    }
    // Capped at the interval: with 10, the tenth frame after a search is due, and the counter
    // stays bounded while nothing is followed.
    framesSinceSearch_ = std::min(framesSinceSearch_ + 1, kSearchInterval);
    const bool search = !tracked_ || framesSinceSearch_ >= kSearchInterval;
    if (search) {
        framesSinceSearch_ = 0;
    }
    return search;
}

bool FacePipeline::detect(const BgraFrame& frame, std::optional<RotatedRect>& crop,
                          std::string& error) {
    // The frame is letterboxed into the 128 × 128 input with values from −1 to 1; `box` maps
    // detector coordinates back to frame pixels.
    const Letterbox box =
        fill_letterboxed(frame, kDetectorSize, -1.0f, 1.0f, detector_->input(), scratch_);
    if (!detector_->run(error)) {
        return false;
    }
    const std::vector<Detection> found = weighted_nms(
        decoder_.decode(detector_->output(0), detector_->output(1), kMinDetectionScore),
        kMergeOverlap);
    // The analysis measures against the widest face; the first wins on equal widths.
    const Detection* widest = nullptr;
    for (const Detection& d : found) {
        if (!widest || d.xmax - d.xmin > widest->xmax - widest->xmin) {
            widest = &d;
        }
    }
    // Cleared before the empty check, so a search that finds nothing leaves no stale crop.
    crop.reset();
    if (!widest) {
        return true;
    }
    const Vec2 topLeft = box.toFrame({widest->xmin, widest->ymin});
    const Vec2 bottomRight = box.toFrame({widest->xmax, widest->ymax});
    // Box centre and size in frame pixels, turned by the line from the right to the left eye
    // keypoint.
    const RotatedRect region{{(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2},
                             bottomRight.x - topLeft.x,
                             bottomRight.y - topLeft.y,
                             rotation_towards(box.toFrame(widest->keypoints[kRightEye]),
                                              box.toFrame(widest->keypoints[kLeftEye]), 0.0)};
    // Grown by the same factor face_tracking_rect uses, so detected and followed crops match in
    // scale.
    crop = transformed(region, {kFaceCropScale, 0.0, 0.0});
    return true;
}

bool FacePipeline::placeMesh(const BgraFrame& frame, const RotatedRect& crop,
                             std::vector<FaceObservation>& faces, std::string& error) {
    fill_crop(frame, crop, kMeshSize, mesh_->input(), scratch_);
    if (!mesh_->run(error)) {
        return false;
    }
    // Sigmoid of the logit: 0 gives exactly 0.5, which passes the bar.
    const float presence = 1.0f / (1.0f + std::exp(-mesh_->output(1)[0]));
    // The negated test also turns a NaN presence into no face.
    if (!(presence >= kMinPresence)) {
        return true;
    }
    const std::span<const float> raw = mesh_->output(0);
    for (int i = 0; i < kFaceMeshPoints; ++i) {
        // Model coordinates divided by the input size are fractions of the crop, which rect_point
        // maps to frame pixels.
        const Vec2 p = rect_point(crop, raw[3 * i] / kMeshSize, raw[3 * i + 1] / kMeshSize);
        // Depth is scaled by the crop width so that it shares the scale of x.
        points_[i] = {p.x, p.y, raw[3 * i + 2] / kMeshSize * crop.width};
    }
    tracked_ = face_tracking_rect(points_);
    if (auto face = face_observation(points_, frame.width, frame.height, presence)) {
        faces.push_back(std::move(*face));
    }
    return true;
}

}  // namespace morvi::vision
