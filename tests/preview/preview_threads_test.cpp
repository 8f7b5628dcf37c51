/*
 * Runs PreviewBuilder from two threads at once. A page thread calls read in a tight loop while the
 * test thread feeds frames through makePreview, which hands encodes to a ThreadQueue. A FakeClock
 * that only the test advances supplies every time. Afterwards the builder must still serve the
 * last frame's JSON.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "preview/preview_builder.h"
#include "preview_test_support.h"
#include "scheduling/fake_clock.h"
#include "scheduling/thread_queue.h"

namespace morvi {
namespace {

// The page polls on its own thread while frames arrive and encodes finish on the preview
// queue's thread; the mailbox is all they share.
TEST(PreviewBuilderThreads, PollsRaceWithDeliveriesAndEncodes) {
    FakeClock clock{10.0};
    ThreadQueue previewQueue;
    std::atomic<int> encodes{0};
    // Counts every call of the callback; its arguments are ignored.
    PreviewBuilder builder(clock, previewQueue, [&](EngineEvent, double, double) { ++encodes; });

    // No faces, hands, region or points, and mouth mode, so each overlay is empty and only the
    // image varies.
    const std::vector<FaceObservation> faces;
    const std::vector<HandObservation> hands;
    const ProximityGate gate;
    const std::optional<FaceRegion> region;
    const std::vector<Point> facePoints;
    const PreviewSources sources{faces, hands,  gate,      false, DetectionMode::mouth,
                                 0.0,   region, facePoints};
    const BgraFrame frame = two_tone_frame(640, 360, {10, 20, 30, 255}, {200, 100, 50, 255});

    // Starts the lease before the first frame so the first makePreview can reserve.
    builder.read(true, clock.monotonicSeconds());
    std::atomic<bool> polling{true};
    std::thread page([&] {
        while (polling)
            builder.read(true, clock.monotonicSeconds());
    });
    // Forty frames 0.05 s apart, wider than the mailbox's minimum spacing; every fourth frame
    // waits for the queue, so encodes also finish while the page is polling.
    for (int i = 0; i < 40; ++i) {
        clock.advance(0.05);
        builder.makePreview(frame, clock.monotonicSeconds(), sources);
        if (i % 4 == 0)
            previewQueue.sync([] {});
    }
    polling = false;
    page.join();

    // Draining first means no encode is in flight when the last frame asks to reserve.
    previewQueue.sync([] {});
    clock.advance(0.05);
    const double last = clock.monotonicSeconds();
    // Renews the lease at the final time, then encodes, then waits for that encode to finish.
    builder.read(true, last);
    builder.makePreview(frame, last, sources);
    previewQueue.sync([] {});

    // Only a lower bound: how many frames win a reservation depends on thread timing.
    EXPECT_GE(encodes.load(), 2);
    // The served timestamp equals the last frame's capture time, so the stored JSON comes from
    // that final frame.
    EXPECT_EQ(nlohmann::json::parse(builder.read(true, last))["timestamp"], last);
}

}  // namespace
}  // namespace morvi
