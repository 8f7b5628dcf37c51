#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/detector.h"
#include "vision/model_input.h"
#include "vision/onnx_model.h"
#include "vision/rotated_rect.h"
#include "vision/ssd_decoder.h"

namespace morvi::vision {

// Up to two hands: the palm detector proposes crops, the hand-landmark model places 21 joints
// in each, and a hand found in one frame is looked for in the next frame's crop around its
// joints. The palm detector runs when no hand is tracked, after a hand was lost, and every few
// frames while only one hand is tracked (so a second hand is noticed); that periodic search
// waits a frame when the frame's face detection already ran, so that no frame runs both
// detectors.
class HandPipeline {
  public:
    static constexpr const char* kPalmFile = "palm_detection_lite.onnx";
    static constexpr const char* kLandmarkFile = "hand_landmark_lite.onnx";
    static constexpr std::size_t kMaxHands = 2;
    static constexpr int kSearchInterval = 5;  // frames between palm searches with one hand

    // Null with `error` when a model cannot be loaded.
    static std::unique_ptr<HandPipeline> load(Ort::Env& env, const std::filesystem::path& dir,
                                              std::string& error);

    // Replaces `hands`; false with `error` when a model fails (tracking then starts afresh).
    // `faceDetectorRan`: this frame's face detection ran its detector.
    bool run(const BgraFrame& frame, bool faceDetectorRan, std::vector<HandObservation>& hands,
             std::string& error);

  private:
    HandPipeline(std::unique_ptr<OnnxModel> palm, std::unique_ptr<OnnxModel> landmarks);

    bool searchNeeded(const BgraFrame& frame, bool faceDetectorRan);
    bool findPalms(const BgraFrame& frame, std::vector<RotatedRect>& crops, std::string& error);
    bool track(const BgraFrame& frame, const std::vector<RotatedRect>& crops,
               std::vector<HandObservation>& hands, std::string& error);

    std::unique_ptr<OnnxModel> palm_;
    std::unique_ptr<OnnxModel> landmarks_;
    SsdDecoder decoder_;
    std::vector<RotatedRect> tracked_;  // crops for the next frame
    bool lost_ = false;                 // a hand disappeared in the last frame
    int framesSinceSearch_ = 0;
    int width_ = 0;
    int height_ = 0;
    InputScratch scratch_;
};

}  // namespace morvi::vision
