#include "vision/face_pipeline.h"

#include <array>
#include <cmath>

#include "vision/face_mesh.h"
#include "vision/model_input.h"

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
constexpr double kCropScale = 1.5;
// Below this the mesh model says the crop holds no face; the analysis uses the same bar.
constexpr float kMinPresence = 0.5f;

// 896 anchors, each with a box, six keypoints and a score.
const ModelShape kDetectorShape{{1, 3, kDetectorSize, kDetectorSize}, {896 * 16, 896}};
const ModelShape kMeshShape{{1, 3, kMeshSize, kMeshSize}, {kFaceMeshPoints * 3, 1}};

}  // namespace

std::unique_ptr<FacePipeline> FacePipeline::load(Ort::Env& env, const std::filesystem::path& dir,
                                                 std::string& error) {
    auto detector = OnnxModel::load(env, dir / kDetectorFile, kDetectorShape, error);
    if (!detector) {
        return nullptr;
    }
    auto mesh = OnnxModel::load(env, dir / kMeshFile, kMeshShape, error);
    if (!mesh) {
        return nullptr;
    }
    return std::unique_ptr<FacePipeline>(new FacePipeline(std::move(detector), std::move(mesh)));
}

FacePipeline::FacePipeline(std::unique_ptr<OnnxModel> detector, std::unique_ptr<OnnxModel> mesh)
    : detector_(std::move(detector)),
      mesh_(std::move(mesh)),
      decoder_(kDetectorSize, kAnchorStrides, kDetectorKeypoints) {}

bool FacePipeline::run(const BgraFrame& frame, std::vector<FaceObservation>& faces,
                       std::string& error) {
    const Letterbox box = fill_letterboxed(frame, kDetectorSize, -1.0f, 1.0f, tensor_, scratch_);
    if (!detector_->run(tensor_, outputs_, error)) {
        return false;
    }
    const std::vector<Detection> found =
        weighted_nms(decoder_.decode(outputs_[0], outputs_[1], kMinDetectionScore), kMergeOverlap);
    faces.clear();
    // The analysis measures against the widest face; the first wins on equal widths.
    const Detection* widest = nullptr;
    for (const Detection& d : found) {
        if (!widest || d.xmax - d.xmin > widest->xmax - widest->xmin) {
            widest = &d;
        }
    }
    if (!widest) {
        return true;
    }

    const Vec2 topLeft = box.toFrame({widest->xmin, widest->ymin});
    const Vec2 bottomRight = box.toFrame({widest->xmax, widest->ymax});
    const RotatedRect region{{(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2},
                             bottomRight.x - topLeft.x,
                             bottomRight.y - topLeft.y,
                             rotation_towards(box.toFrame(widest->keypoints[kRightEye]),
                                              box.toFrame(widest->keypoints[kLeftEye]), 0.0)};
    const RotatedRect crop = transformed(region, {kCropScale, 0.0, 0.0});

    fill_crop(frame, crop, kMeshSize, tensor_);
    if (!mesh_->run(tensor_, outputs_, error)) {
        return false;
    }
    const float presence = 1.0f / (1.0f + std::exp(-outputs_[1][0]));
    if (!(presence >= kMinPresence)) {
        return true;
    }
    std::vector<MeshPoint> mesh(kFaceMeshPoints);
    const std::vector<float>& raw = outputs_[0];
    for (int i = 0; i < kFaceMeshPoints; ++i) {
        const Vec2 p = rect_point(crop, raw[3 * i] / kMeshSize, raw[3 * i + 1] / kMeshSize);
        mesh[i] = {p.x, p.y, raw[3 * i + 2] / kMeshSize * crop.width};
    }
    if (auto face = face_observation(mesh, frame.width, frame.height, presence)) {
        faces.push_back(std::move(*face));
    }
    return true;
}

}  // namespace morvi::vision
