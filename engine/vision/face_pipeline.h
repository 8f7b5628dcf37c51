#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/detector.h"
#include "vision/face_mesh.h"
#include "vision/model_input.h"
#include "vision/onnx_model.h"
#include "vision/rotated_rect.h"
#include "vision/ssd_decoder.h"

namespace morvi::vision {

// The face detector finds the widest face; the face-mesh model then places 468 points on a
// crop around it. A face found in one frame is looked for in the next frame's crop around its
// mesh, so the detector runs only when no face is followed, when the followed face is lost, and
// every few frames to notice a wider (closer) face.
class FacePipeline {
  public:
    static constexpr const char* kDetectorFile = "face_detection_short_range.onnx";
    static constexpr const char* kMeshFile = "face_landmark.onnx";
    static constexpr int kSearchInterval = 10;  // frames between detector runs while following

    // Null with `error` when a model cannot be loaded.
    static std::unique_ptr<FacePipeline> load(Ort::Env& env, const std::filesystem::path& dir,
                                              std::string& error);

    // Replaces `faces` with the face found (none or one); false with `error` when a model fails
    // (following then starts afresh).
    bool run(const BgraFrame& frame, std::vector<FaceObservation>& faces, std::string& error);
    // Whether the last run ran the face detector.
    bool detectorRan() const { return detectorRan_; }

  private:
    FacePipeline(std::unique_ptr<OnnxModel> detector, std::unique_ptr<OnnxModel> mesh);

    bool searchDue(const BgraFrame& frame);
    // The crop around the widest face the detector finds, or none.
    bool detect(const BgraFrame& frame, std::optional<RotatedRect>& crop, std::string& error);
    // Places the mesh in `crop`; `faces` gets the face when the model sees one there.
    bool placeMesh(const BgraFrame& frame, const RotatedRect& crop,
                   std::vector<FaceObservation>& faces, std::string& error);

    std::unique_ptr<OnnxModel> detector_;
    std::unique_ptr<OnnxModel> mesh_;
    SsdDecoder decoder_;
    std::optional<RotatedRect> tracked_;  // crop for the next frame
    int framesSinceSearch_ = 0;
    bool detectorRan_ = false;
    int width_ = 0;
    int height_ = 0;
    InputScratch scratch_;
    std::array<MeshPoint, kFaceMeshPoints> points_;
};

}  // namespace morvi::vision
