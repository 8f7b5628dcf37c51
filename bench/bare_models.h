#pragma once
// The four models run bare in ONNX Runtime, one thread, with inputs already filled and outputs
// allocated by the runtime on every run: the floor that the detector's per-frame cost is
// compared with.

#include <onnxruntime_cxx_api.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vision/face_pipeline.h"
#include "vision/hand_pipeline.h"
#include "vision/onnx_detector.h"

namespace morvi::bench {

class BareModel {
  public:
    BareModel(Ort::Env& env, const char* file, std::array<std::int64_t, 4> shape)
        : session_{env, (OnnxDetector::defaultModelDirectory() / file).c_str(), options()},
          shape_{shape},
          input_(static_cast<std::size_t>(shape[1] * shape[2] * shape[3]), 0.5f) {
        Ort::AllocatorWithDefaultOptions allocator;
        inputName_ = session_.GetInputNameAllocated(0, allocator).get();
        for (std::size_t i = 0; i < session_.GetOutputCount(); ++i) {
            outputNames_.push_back(session_.GetOutputNameAllocated(i, allocator).get());
        }
        for (const std::string& name : outputNames_) {
            outputPointers_.push_back(name.c_str());
        }
    }

    void run() {
        const Ort::MemoryInfo memory =
            Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, input_.data(), input_.size(),
                                                            shape_.data(), shape_.size());
        const char* inputName = inputName_.c_str();
        std::vector<Ort::Value> outputs =
            session_.Run(Ort::RunOptions{nullptr}, &inputName, &tensor, 1, outputPointers_.data(),
                         outputPointers_.size());
        benchmark::DoNotOptimize(outputs.data());
    }

  private:
    static Ort::SessionOptions options() {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(1);
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        return options;
    }

    Ort::Session session_;
    std::array<std::int64_t, 4> shape_;
    std::vector<float> input_;
    std::string inputName_;
    std::vector<std::string> outputNames_;
    std::vector<const char*> outputPointers_;
};

struct BareModels {
    Ort::Env env{ORT_LOGGING_LEVEL_WARNING, "bench"};
    BareModel faceDetector{env, vision::FacePipeline::kDetectorFile, {1, 3, 128, 128}};
    BareModel faceMesh{env, vision::FacePipeline::kMeshFile, {1, 3, 192, 192}};
    BareModel palm{env, vision::HandPipeline::kPalmFile, {1, 3, 192, 192}};
    BareModel handLandmarks{env, vision::HandPipeline::kLandmarkFile, {1, 3, 224, 224}};
};

// Loaded once for every benchmark of the program.
BareModels& bare_models();

// The models the detector runs on the `frame`-th frame of each kind, on its schedule: the face
// detector on every FacePipeline::kSearchInterval-th frame, the palm detector on every
// HandPipeline::kSearchInterval-th while one hand is followed, never on a frame of the face
// detector.
void run_bare_face_only(BareModels& m, int frame);
void run_bare_face_and_one_tracked_hand(BareModels& m, int frame);
void run_bare_face_and_two_hands_with_palm_detection(BareModels& m, int frame);
// The goal for a face and one followed hand: the mesh, the hand landmarks and a fifth of a palm
// detection, with nothing left over for the face detector or the detector's own work.
void run_mesh_hand_and_a_fifth_of_palm(BareModels& m, int frame);

}  // namespace morvi::bench
