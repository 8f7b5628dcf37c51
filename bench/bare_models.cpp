/*
 * Runs the four bare models on fixed per-frame schedules, sharing one set of loaded sessions
 * across every benchmark in the program. Each schedule function decides from the frame number
 * which models run. The templated benchmark feeds it frames 0, 1, 2 and on, while BM_Bare_Model
 * times a single model picked by its argument.
 */
#include "bare_models.h"

namespace morvi::bench {
namespace {

constexpr int kFaceSearchInterval = vision::FacePipeline::kSearchInterval;
constexpr int kPalmSearchInterval = vision::HandPipeline::kSearchInterval;

}  // namespace

BareModels& bare_models() {
    // The models are loaded on the first call only, then reused.
    static BareModels instance;
    return instance;
}

void run_bare_face_only(BareModels& m, int frame) {
    // The face detector runs on frames 0, k, 2k and so on for interval k; the mesh runs on every
    // frame.
    if (frame % kFaceSearchInterval == 0) {
        m.faceDetector.run();
    }
    m.faceMesh.run();
}

void run_bare_face_and_one_tracked_hand(BareModels& m, int frame) {
    run_bare_face_only(m, frame);
    // The palm runs half an interval late. With an interval of 4 it runs on frames 2, 6 and 10,
    // while a face interval of 4 uses frames 0, 4 and 8.
    if (frame % kPalmSearchInterval == kPalmSearchInterval / 2) {
        m.palm.run();
    }
    m.handLandmarks.run();
}

void run_bare_face_and_two_hands_with_palm_detection(BareModels& m, int frame) {
    run_bare_face_only(m, frame);
    // With two hands, the palm runs on every frame and the hand landmarks run once per hand.
    m.palm.run();
    m.handLandmarks.run();
    m.handLandmarks.run();
}

void run_mesh_hand_and_a_fifth_of_palm(BareModels& m, int frame) {
    m.faceMesh.run();
    m.handLandmarks.run();
    if (frame % 5 == 0) {
        m.palm.run();
    }
}

namespace {

void BM_Bare_Model(benchmark::State& state) {
    BareModels& m = bare_models();
    // DenseRange(0, 3) gives an index from 0 to 3 into this array and into the names below.
    BareModel* model[] = {&m.faceDetector, &m.faceMesh, &m.palm, &m.handLandmarks};
    for (auto _ : state) {
        model[state.range(0)]->run();
    }
    static const char* const names[] = {"face detector", "face mesh", "palm", "hand landmarks"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Bare_Model)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The schedules on their own, beside the detector benchmarks of the same names.
template <void (*Run)(BareModels&, int)>
void BM_Bare(benchmark::State& state) {
    BareModels& m = bare_models();
    int frame = 0;
    for (auto _ : state) {
        Run(m, frame++);
    }
}
BENCHMARK(BM_Bare<run_bare_face_only>)->Name("BM_Bare_FaceOnly")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare<run_bare_face_and_one_tracked_hand>)
    ->Name("BM_Bare_FaceAndOneTrackedHand")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare<run_bare_face_and_two_hands_with_palm_detection>)
    ->Name("BM_Bare_FaceAndTwoHandsWithPalmDetection")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare<run_mesh_hand_and_a_fifth_of_palm>)
    ->Name("BM_Bare_MeshHandAndAFifthOfPalm")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
