// Milliseconds per analysed 640 × 480 frame on one thread, with the models the build converted.
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "vision/composites.h"
#include "vision/model_input.h"
#include "vision/onnx_detector.h"
#include "vision/test_images.h"

namespace morvi {
namespace {

BgraFrame composite_frame(benchmark::State& state, test::Composite kind) {
    const std::optional<test::Picture> picture = test::make_composite(kind);
    if (!picture) {
        state.SkipWithError("test photos missing (opencv-doc, python3-skimage)");
        return {};
    }
    return picture->frame();
}

// The face mesh on a face followed from frame to frame; the face detector runs only on the
// periodic look for a closer face.
void BM_FaceOnly(benchmark::State& state) {
    const BgraFrame frame = composite_frame(state, test::Composite::HandAtMouth);
    OnnxDetector detector;
    if (!detector.performFace(frame)) {  // loads the models outside the measurement
        state.SkipWithError("face models not available");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.performFace(frame));
    }
}

// One hand followed from frame to frame; the palm detector runs only on the periodic look for
// a second hand.
void BM_FaceAndOneTrackedHand(benchmark::State& state) {
    const BgraFrame frame = composite_frame(state, test::Composite::HandAtMouth);
    OnnxDetector detector;
    if (!detector.performFace(frame) || !detector.performHands(frame)) {
        state.SkipWithError("models not available");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.performFace(frame));
        benchmark::DoNotOptimize(detector.performHands(frame));
    }
    state.counters["hands"] = static_cast<double>(detector.handResults().size());
}

// Two hands coming into view: every measured frame follows a frame without hands, so the palm
// detector runs and both hands go through the landmark model.
void BM_FaceAndTwoHandsWithPalmDetection(benchmark::State& state) {
    const BgraFrame frame = composite_frame(state, test::Composite::TwoHands);
    const BgraFrame empty = test::Picture(640, 480).frame();
    OnnxDetector detector;
    if (!detector.performFace(frame) || !detector.performHands(frame)) {
        state.SkipWithError("models not available");
    }
    for (auto _ : state) {
        state.PauseTiming();
        detector.performHands(empty);
        state.ResumeTiming();
        benchmark::DoNotOptimize(detector.performFace(frame));
        benchmark::DoNotOptimize(detector.performHands(frame));
    }
    state.counters["hands"] = static_cast<double>(detector.handResults().size());
}

// A turned crop of the frame made into a model input: the face mesh's (192) and the hand
// landmarks' (224).
void BM_CropAndNormalise(benchmark::State& state) {
    const BgraFrame frame = composite_frame(state, test::Composite::HandAtMouth);
    const int size = static_cast<int>(state.range(0));
    std::vector<float> tensor(3 * static_cast<std::size_t>(size) * size);
    vision::InputScratch scratch;
    const vision::RotatedRect crop{{300, 200}, 260, 260, 0.4};
    for (auto _ : state) {
        vision::fill_crop(frame, crop, size, tensor, scratch);
        benchmark::DoNotOptimize(tensor.data());
    }
}

BENCHMARK(BM_CropAndNormalise)->Arg(192)->Arg(224)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FaceOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAndOneTrackedHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAndTwoHandsWithPalmDetection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
