// The four models run bare in ONNX Runtime, one thread, with inputs already filled and outputs
// allocated by the runtime on every run: the floor that the detector's per-frame cost in
// vision_bench.cpp is compared with. Each benchmark runs the models on the same schedule as the
// detector benchmark of the same name.
#include <onnxruntime_cxx_api.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vision/face_pipeline.h"
#include "vision/hand_pipeline.h"
#include "vision/onnx_detector.h"

namespace morvi {
namespace {

class BareModel {
  public:
    BareModel(Ort::Env& env, const char* file, std::array<std::int64_t, 4> shape)
        : session_{env, (OnnxDetector::default_model_directory() / file).c_str(), options()},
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

BareModels& models() {
    static BareModels instance;
    return instance;
}

// Frames between face-detector runs while a face is followed from its mesh.
constexpr int kFaceSearchInterval = vision::FacePipeline::kSearchInterval;
constexpr int kPalmSearchInterval = vision::HandPipeline::kSearchInterval;

void BM_Bare_FaceOnly(benchmark::State& state) {
    BareModels& m = models();
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % kFaceSearchInterval == 0) {
            m.faceDetector.run();
        }
        m.faceMesh.run();
    }
}

void BM_Bare_FaceAndOneTrackedHand(benchmark::State& state) {
    BareModels& m = models();
    int frame = 0;
    for (auto _ : state) {
        if (frame % kFaceSearchInterval == 0) {
            m.faceDetector.run();
        }
        m.faceMesh.run();
        if (frame % kPalmSearchInterval == 0) {
            m.palm.run();
        }
        m.handLandmarks.run();
        ++frame;
    }
}

void BM_Bare_FaceAndTwoHandsWithPalmDetection(benchmark::State& state) {
    BareModels& m = models();
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % kFaceSearchInterval == 0) {
            m.faceDetector.run();
        }
        m.faceMesh.run();
        m.palm.run();
        m.handLandmarks.run();
        m.handLandmarks.run();
    }
}

// The goal for a face and one followed hand: no more than the mesh, the hand landmarks and a
// fifth of a palm detection, with nothing left over for the face detector or the engine.
void BM_Bare_MeshHandAndAFifthOfPalm(benchmark::State& state) {
    BareModels& m = models();
    int frame = 0;
    for (auto _ : state) {
        m.faceMesh.run();
        m.handLandmarks.run();
        if (frame++ % 5 == 0) {
            m.palm.run();
        }
    }
}

void BM_Bare_Model(benchmark::State& state) {
    BareModels& m = models();
    BareModel* model[] = {&m.faceDetector, &m.faceMesh, &m.palm, &m.handLandmarks};
    for (auto _ : state) {
        model[state.range(0)]->run();
    }
    static const char* const names[] = {"face detector", "face mesh", "palm", "hand landmarks"};
    state.SetLabel(names[state.range(0)]);
}

BENCHMARK(BM_Bare_FaceOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_FaceAndOneTrackedHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_FaceAndTwoHandsWithPalmDetection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_MeshHandAndAFifthOfPalm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_Model)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
