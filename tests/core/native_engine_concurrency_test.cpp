/*
 * Calls NativeEngine from eight threads at once, each cycling through every public entry point, on
 * services that run the engine's queues on real threads. The test checks that all threads finish
 * and that events arrive. The callback itself calls back into the engine, so a waiting getter made
 * from inside a callback must not block on the queue that delivers it.
 */
#include "core/native_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include "support/threaded_engine_services.h"

namespace morvi {
namespace {

std::atomic<int> gEvents{0};
std::atomic<int> gInlineCalls{0};
// Global because the callback is a plain function that gets no engine pointer.
std::atomic<NativeEngine*> gEngine{nullptr};

void count(int32_t code, double, double) {
    ++gEvents;
    // A waiting call from inside the callback runs inline instead of waiting for itself.
    if (code == MORVI_EVENT_DETECTION_CONFIG) {
        // A non-empty answer shows the nested waiting call returned instead of waiting for itself.
        if (!gEngine.load()->detectionSettingsJSON().empty())
            ++gInlineCalls;
    }
}

TEST(NativeEngineConcurrency, ManyThreadsCallingAtOnceNeverHang) {
    test::ThreadedEngineServices threaded;
    NativeEngine engine(threaded.services());
    gEngine = &engine;
    engine.setCallback(count);

    // Every entry point, asynchronous and waiting ones mixed.
    const std::vector<std::function<void(int)>> calls = {
        [&](int i) { engine.sensitivity(0.1 + 0.01 * (i % 50)); },
        [&](int i) { engine.quality(i % 2 == 0, i % 3 == 0); },
        [&](int) { engine.pause(); },
        [&](int) { engine.stop(); },
        [&](int i) { engine.setDetectionMode(i % 2 ? DetectionMode::face : DetectionMode::mouth); },
        [&](int i) { engine.setReactionSpeed(static_cast<ReactionSpeed>(i % 3), i % 2 ? 0 : 1.5); },
        [&](int i) { engine.logging(i % 2 == 0); },
        [&](int) { EXPECT_FALSE(engine.cameraName().empty()); },
        [&](int) { EXPECT_TRUE(nlohmann::json::accept(engine.detectionSettingsJSON())); },
        [&](int) { EXPECT_TRUE(nlohmann::json::accept(engine.soundJSON())); },
        [&](int) { EXPECT_TRUE(nlohmann::json::accept(engine.reviewJSON())); },
        [&](int) { engine.flush(); },
    };
    constexpr int kThreads = 8;
    constexpr int kRounds = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&calls, t] {
            // (t + i) mod 12 starts each thread at a different entry point, so different calls
            // overlap.
            for (int i = 0; i < kRounds; ++i)
                calls[(t + i) % calls.size()](i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Runs after the joins, so work the threads left queued has finished before the counts are
    // read.
    engine.flush();
    EXPECT_GT(gEvents.load(), 0);
    EXPECT_GT(gInlineCalls.load(), 0);
}

}  // namespace
}  // namespace morvi
