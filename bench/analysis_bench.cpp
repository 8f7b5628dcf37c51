// The engine's own work per analysed frame — downscaling, measuring, deciding and reporting —
// with a detector that answers at once, so the figure excludes the models.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/native_engine.h"
#include "engine_test_access.h"
#include "preferences/memory_preferences.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "scripted_detector.h"
#include "sound/recording_sound_player.h"

namespace morvi {
namespace {

// The engine reports here and every report is dropped, so handling the output adds nothing to the
// time.
void ignore(int32_t, double, double) {}

// A face with full landmarks and two hands with all 21 joints, the mouth-mode worst case.
test::DetectorStep typicalFindings() {
    FaceObservation face;
    face.confidence = 0.95f;
    face.boundingBox = {0.3, 0.3, 0.4, 0.4};
    FaceLandmarks landmarks;
    // Twenty lip points, 0.015 apart in x, with y repeating over five steps of 0.01.
    for (int i = 0; i < 20; ++i)
        landmarks.outerLips.push_back({0.35 + i * 0.015, 0.3 + (i % 5) * 0.01});
    // Seventeen contour points on a parabola: y is 0.6 at i = 0 and i = 16, and 0.1 at i = 8.
    for (int i = 0; i < 17; ++i)
        landmarks.faceContour.push_back({i / 16.0, 0.6 - 0.5 * (1 - (i - 8) * (i - 8) / 64.0)});
    landmarks.leftEyebrow = {{0.2, 0.75}, {0.3, 0.78}, {0.4, 0.75}};
    landmarks.rightEyebrow = {{0.6, 0.75}, {0.7, 0.78}, {0.8, 0.75}};
    face.landmarks = landmarks;
    face.yaw = 0.0;
    std::vector<HandObservation> hands(2);
    for (int h = 0; h < 2; ++h) {
        // Each hand has every joint filled, 0.01 apart; the second hand sits 0.5 to the right of
        // the first.
        for (int j = 0; j < kHandJointCount; ++j)
            hands[h].joints[j] = RecognizedPoint{{0.2 + h * 0.5 + j * 0.01, 0.2 + j * 0.01}, 0.8f};
    }
    return {std::vector{face}, hands};
}

void BM_AnalysedFrame720p(benchmark::State& state) {
    FakeClock clock;
    PumpedQueue engineQueue{clock}, uiQueue{clock}, previewQueue{clock}, soundQueue{clock};
    MemoryPreferences preferences;
    RecordingSoundPlayer player;
    // The factory lambda holds `steps` by reference, so the deque must outlive the engine; it is
    // declared before the engine and so is destroyed after it.
    std::deque<test::DetectorStep> steps{typicalFindings()};
    EngineServices services{
        clock,       engineQueue,
        uiQueue,     previewQueue,
        preferences, soundQueue,
        player,      [&steps] {
                                return std::make_unique<test::ScriptedDetector>(steps); }};
    NativeEngine engine(services);
    engine.setCallback(ignore);
    // Detection starts on the engine queue before any frame arrives.
    engineQueue.sync([&] { NativeEngineTestAccess::startDetection(engine, 0); });

    // 1280 × 720 × 4 = 3,686,400 bytes, each set to 90, with a stride of 5120 bytes per row.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(1280 * 720 * 4, 90);
    const BgraFrame frame{1280, 720, 1280 * 4, pixels};
    // Each iteration moves the fake clock on by 1/15 s, so the timestamps step as at 15 frames a
    // second, then hands the frame to the engine queue and waits for it.
    for (auto _ : state) {
        clock.advance(1.0 / 15);
        engineQueue.sync([&] { engine.captureOutput(frame, clock.monotonicSeconds()); });
    }
    // One item is one analysed frame.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalysedFrame720p)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi
