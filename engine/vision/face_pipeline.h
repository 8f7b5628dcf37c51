#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/detector.h"
#include "vision/onnx_model.h"
#include "vision/ssd_decoder.h"

namespace morvi::vision {

// The face detector finds the widest face; the face-mesh model then places 468 points on a
// crop around it.
class FacePipeline {
  public:
    static constexpr const char* kDetectorFile = "face_detection_short_range.onnx";
    static constexpr const char* kMeshFile = "face_landmark.onnx";

    // Null with `error` when a model cannot be loaded.
    static std::unique_ptr<FacePipeline> load(Ort::Env& env, const std::filesystem::path& dir,
                                              std::string& error);

    // Replaces `faces` with the face found (none or one); false with `error` when a model fails.
    bool run(const BgraFrame& frame, std::vector<FaceObservation>& faces, std::string& error);

  private:
    FacePipeline(std::unique_ptr<OnnxModel> detector, std::unique_ptr<OnnxModel> mesh);

    std::unique_ptr<OnnxModel> detector_;
    std::unique_ptr<OnnxModel> mesh_;
    SsdDecoder decoder_;
    std::vector<float> tensor_;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::vector<float>> outputs_;
};

}  // namespace morvi::vision
