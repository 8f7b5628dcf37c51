// Milliseconds per analysed 640 × 480 frame on one thread, with the models the build converted.
#include <algorithm>
#include <ctime>
#include <numeric>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bare_models.h"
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

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frames in one round of the schedule: every model runs as often in each round.
constexpr int kRound =
    std::lcm(vision::FacePipeline::kSearchInterval, vision::HandPipeline::kSearchInterval);

// Milliseconds a frame, from the median round: a round slowed by other work on the machine (a
// burst of another process, a migration) weighs no more than any other slow round.
double per_frame_ms(const std::vector<double>& frameSeconds) {
    std::vector<double> rounds;
    for (std::size_t i = 0; i + kRound <= frameSeconds.size(); i += kRound) {
        rounds.push_back(std::accumulate(frameSeconds.begin() + static_cast<long>(i),
                                         frameSeconds.begin() + static_cast<long>(i + kRound),
                                         0.0));
    }
    if (rounds.empty()) {
        return 0;
    }
    const auto middle = rounds.begin() + static_cast<long>(rounds.size() / 2);
    std::nth_element(rounds.begin(), middle, rounds.end());
    return *middle * 1000 / kRound;
}

enum Scenario { kFaceOnly, kFaceAndOneTrackedHand, kFaceAndTwoHandsWithPalmDetection };

// The detector's cost per frame beside that of the bare models on the same schedule, measured
// frame by frame in turn, so that a machine busy with other work slows both alike; thread CPU
// time of the median round. Counters: engine_ms, bare_ms, ratio (engine ÷ bare) and, for a face and
// one followed hand, goal_ms: the bare mesh, hand landmarks and a fifth of a palm detection.
void BM_EngineBesideBare(benchmark::State& state) {
    const auto scenario = static_cast<Scenario>(state.range(0));
    const std::optional<test::Picture> picture = test::make_composite(
        scenario == kFaceAndTwoHandsWithPalmDetection ? test::Composite::TwoHands
                                                      : test::Composite::HandAtMouth);
    if (!picture) {
        state.SkipWithError("test photos missing (opencv-doc, python3-skimage)");
        return;
    }
    const BgraFrame frame = picture->frame();
    const BgraFrame empty = test::Picture(640, 480).frame();
    const bool hands = scenario != kFaceOnly;
    OnnxDetector detector;
    if (!detector.performFace(frame) || (hands && !detector.performHands(frame))) {
        state.SkipWithError("models not available");
        return;
    }
    bench::BareModels& bare = bench::bare_models();
    // Every frame arrives in pixels of its own, just written by the camera's conversion, as in
    // use; one picture read again and again would come from memory after the models' runs have
    // filled the caches. The bare models run after a delivery too, on the caches it leaves.
    const auto deliver = [&] {
        BgraFrame delivered = picture->frame();
        benchmark::DoNotOptimize(delivered.pixels->data());
        return delivered;
    };
    const auto runEngine = [&] {
        if (scenario == kFaceAndTwoHandsWithPalmDetection) {
            detector.performHands(empty);  // so that both hands come into view again
        }
        const BgraFrame delivered = deliver();
        const double start = thread_seconds();
        benchmark::DoNotOptimize(detector.performFace(delivered));
        if (hands) {
            benchmark::DoNotOptimize(detector.performHands(delivered));
        }
        return thread_seconds() - start;
    };
    const auto runBare = [&](int n) {
        deliver();
        const double start = thread_seconds();
        switch (scenario) {
            case kFaceOnly:
                bench::run_bare_face_only(bare, n);
                break;
            case kFaceAndOneTrackedHand:
                bench::run_bare_face_and_one_tracked_hand(bare, n);
                break;
            case kFaceAndTwoHandsWithPalmDetection:
                bench::run_bare_face_and_two_hands_with_palm_detection(bare, n);
                break;
        }
        return thread_seconds() - start;
    };
    // The goal on sessions of its own: each of engine, bare models and goal then runs after
    // sessions other than its own, as the engine does in use, where one model's run evicts the
    // previous model's weights from the core's caches.
    std::optional<bench::BareModels> goalModels;
    if (scenario == kFaceAndOneTrackedHand) {
        goalModels.emplace();
    }
    const auto runGoal = [&](int n) {
        deliver();
        const double start = thread_seconds();
        bench::run_mesh_hand_and_a_fifth_of_palm(*goalModels, n);
        return thread_seconds() - start;
    };
    std::vector<double> engine, floor, goal;
    int n = 0;
    for (auto _ : state) {
        engine.push_back(runEngine());
        floor.push_back(runBare(n));
        if (scenario == kFaceAndOneTrackedHand) {
            goal.push_back(runGoal(n));
        }
        ++n;
    }
    state.counters["engine_ms"] = per_frame_ms(engine);
    state.counters["bare_ms"] = per_frame_ms(floor);
    state.counters["ratio"] = per_frame_ms(engine) / per_frame_ms(floor);
    if (scenario == kFaceAndOneTrackedHand) {
        state.counters["goal_ms"] = per_frame_ms(goal);
    }
    state.counters["hands"] = static_cast<double>(detector.handResults().size());
    static const char* const names[] = {"face only", "face + one followed hand",
                                        "face + two hands, palm detection"};
    state.SetLabel(names[scenario]);
}
BENCHMARK(BM_EngineBesideBare)->DenseRange(0, 2)->MinTime(4)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CropAndNormalise)->Arg(192)->Arg(224)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FaceOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAndOneTrackedHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAndTwoHandsWithPalmDetection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
