// The shipped library, driven through its C functions from many threads at once.

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "morvi_native.h"

namespace {

// Counts callbacks; atomic because callbacks can arrive on threads other than the ones making the
// calls.
std::atomic<int> gEvents{0};

// Registered by every thread; it ignores the code and values and only counts, so the test only
// proves that events arrived.
void count(int32_t, double, double) {
    ++gEvents;
}

// Each string-returning call must give a non-null text, which is then handed back to the library
// to release.
void expect_text(char* text) {
    EXPECT_NE(text, nullptr);
    morvi_native_free_string(text);
}

// Every engine function, asynchronous and waiting ones mixed.
const std::vector<std::function<void(int)>> kCalls = {
    [](int i) { morvi_native_sensitivity(0.1 + 0.01 * (i % 50)); },
    [](int i) { morvi_native_quality(i % 2, i % 3); },
    [](int) { morvi_native_pause(); },
    [](int) { morvi_native_stop(); },
    [](int) { morvi_native_snooze(60); },
    [](int i) { morvi_native_detection_mode(i % 3); },
    [](int i) { morvi_native_reaction_speed(i % 4, i % 2 ? 0.0 : 2.0); },
    [](int i) { morvi_native_logging(i % 2); },
    [](int) { expect_text(morvi_native_camera_name()); },
    [](int i) { expect_text(morvi_native_preview(i % 2)); },
    [](int) { expect_text(morvi_native_detection_settings()); },
    [](int) { expect_text(morvi_native_sound_settings()); },
    [](int) { expect_text(morvi_native_review()); },
    [](int) { morvi_native_flush(); },
};

TEST(CApiConcurrency, FirstCallsRaceAndEveryFunctionIsCalledAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 100;
    // Each of the kThreads threads blocks in arrive_and_wait until all have arrived, so their
    // first library calls start together.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&start, t] {
            // All threads make their first call together, so they race to build the engine.
            start.arrive_and_wait();
            // Every thread registers the same callback, so registration itself races with the
            // other threads' calls.
            morvi_native_register(count);
            // Thread t starts at entry t of the 14 calls and moves one entry per round. Eight
            // threads therefore call eight different functions in every round, and 100 rounds take
            // each thread round the list about seven times.
            for (int i = 0; i < kRounds; ++i)
                kCalls[(t + i) % kCalls.size()](i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    morvi_native_stop();
    // Only that some event arrived is checked, since how many depends on thread timing.
    EXPECT_GT(gEvents.load(), 0);
}

// Runs as an idle callback on the loop's own thread; returning G_SOURCE_REMOVE makes it fire once.
gboolean quit_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

TEST(CApiConcurrency, CapturePolicyCalledFromWorkersWaitsForTheUiThread) {
    // The first call builds the UI queue here, before the UI thread exists.
    morvi_native_stop();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The UI thread runs the default main context until quit_loop is dispatched there.
    std::thread ui([loop] { g_main_loop_run(loop); });

    int32_t first = -1;
    // One worker reads the policy before anything has been set; the read must wait for the UI
    // thread and give 0.
    std::thread([&first] { first = morvi_capture_allowed(); }).join();
    EXPECT_EQ(first, 0);

    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                // Threads alternate 0 and 1 out of step, so a read may see any thread's write;
                // only that it is 0 or 1 is checked.
                morvi_capture_set_allowed((t + i) % 2);
                const int32_t allowed = morvi_capture_allowed();
                EXPECT_TRUE(allowed == 0 || allowed == 1);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();

    struct Case {
        int32_t set;
        int32_t read;
    };
    // Each case runs in its own thread after all workers have finished, so reads are not
    // disturbed; setting -1 reads back as 1.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{-1, 1}}) {
        std::thread([c] {
            morvi_capture_set_allowed(c.set);
            EXPECT_EQ(morvi_capture_allowed(), c.read) << c.set;
        }).join();
    }

    // Quitting goes through an idle source on the default context so that it runs on the UI
    // thread; the context keeps its own reference, so the source is unreffed right after
    // attaching.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, quit_loop, loop, nullptr);
    g_source_attach(quit, nullptr);
    g_source_unref(quit);
    // The loop is released only after the UI thread has left g_main_loop_run.
    ui.join();
    g_main_loop_unref(loop);
}

}  // namespace
