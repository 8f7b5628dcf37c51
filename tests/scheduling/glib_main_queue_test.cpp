#include "scheduling/glib_main_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace morvi {
namespace {

// Blocks until `open` is called, from any thread.
class Latch {
  public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        signal_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool open_ = false;
};

gboolean quit_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// A private main context with a queue on it and a thread that runs its loop, standing in for the
// application's UI thread.
class GlibMainQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        // Built before the loop thread starts; see the queue's note on ThreadSanitizer.
        queue = std::make_unique<GlibMainQueue>(context);
        uiThread = std::thread([this] { g_main_loop_run(loop); });
        queue->sync([this] { uiThreadId = std::this_thread::get_id(); });
    }

    void TearDown() override {
        // A quit posted as a source cannot be lost before the loop has started.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(quit, quit_loop, loop, nullptr);
        g_source_attach(quit, context);
        g_source_unref(quit);
        uiThread.join();
        queue.reset();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::unique_ptr<GlibMainQueue> queue;
    std::thread uiThread;
    std::thread::id uiThreadId;
};

TEST_F(GlibMainQueueTest, RunsWorkInOrderOnTheLoopThread) {
    std::vector<int> order;  // touched only on the loop thread
    bool allOnLoop = true;
    for (int i = 0; i < 100; ++i) {
        queue->async([&, i] {
            allOnLoop = allOnLoop && std::this_thread::get_id() == uiThreadId;
            order.push_back(i);
        });
    }
    std::vector<int> seen;
    queue->sync([&] { seen = order; });
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(seen, expected);
    queue->sync([&] { EXPECT_TRUE(allOnLoop); });
}

TEST_F(GlibMainQueueTest, SyncOnTheLoopThreadRunsInline) {
    EXPECT_FALSE(queue->isCurrent());
    bool inner = false;
    bool current = false;
    queue->sync([&] {
        current = queue->isCurrent();
        queue->sync([&] { inner = true; });
    });
    EXPECT_TRUE(current);
    EXPECT_TRUE(inner);
}

TEST_F(GlibMainQueueTest, ManyThreadsPostingAndWaitingAtOnceAllGetThrough) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    int ran = 0;  // touched only on the loop thread
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                queue->async([&] { ++ran; });
                queue->sync([&] { ++ran; });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    int total = 0;
    queue->sync([&] { total = ran; });
    EXPECT_EQ(total, 2 * kThreads * kRounds);
}

TEST_F(GlibMainQueueTest, WorkAlsoRunsInsideANestedLoop) {
    // A modal dialog spins a loop of its own inside some UI work; posted work must not stall.
    Latch nestedRan;
    queue->async([&] {
        GMainLoop* nested = g_main_loop_new(context, FALSE);
        queue->async([&, nested] {
            nestedRan.open();
            g_main_loop_quit(nested);
        });
        g_main_loop_run(nested);
        g_main_loop_unref(nested);
    });
    nestedRan.wait();
}

TEST_F(GlibMainQueueTest, TimersFireOnTheLoopThreadUntilCancelled) {
    Latch fired;
    bool onLoop = false;
    auto once = queue->after(0.01, [&] {
        onLoop = std::this_thread::get_id() == uiThreadId;
        fired.open();
    });
    fired.wait();
    queue->sync([&] { EXPECT_TRUE(onLoop); });

    // A repeating timer that cancels itself from its own third tick.
    Latch stopped;
    int ticks = 0;  // touched only on the loop thread
    std::unique_ptr<QueueTimer> repeating;
    queue->sync([&] {
        repeating = queue->repeating(0.001, [&] {
            if (++ticks == 3) {
                repeating->cancel();
                stopped.open();
            }
        });
    });
    stopped.wait();
    // Whatever was already due has run by the time a later timer fires.
    Latch later;
    auto marker = queue->after(0.02, [&] { later.open(); });
    later.wait();
    queue->sync([&] { EXPECT_EQ(ticks, 3); });
}

TEST_F(GlibMainQueueTest, ACancelledTimerNeverFires) {
    bool fired = false;  // touched only on the loop thread
    std::unique_ptr<QueueTimer> timer;
    // Made and cancelled within one piece of work on the loop thread, so however long this takes
    // the loop cannot come round to the timer in between.
    queue->sync([&] {
        timer = queue->after(0.01, [&] { fired = true; });
        timer->cancel();
    });
    // The cancelled timer was due before this one.
    Latch later;
    auto marker = queue->after(0.05, [&] { later.open(); });
    later.wait();
    queue->sync([&] { EXPECT_FALSE(fired); });
}

TEST(GlibMainQueueDefault, TheDefaultContextIsNotOwnedByAThreadThatDoesNotIterateIt) {
    GlibMainQueue queue;
    EXPECT_FALSE(queue.isCurrent());
    // Iterating the default context makes this thread the queue's own while work runs.
    bool current = false;
    queue.async([&] { current = queue.isCurrent(); });
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_TRUE(current);
}

}  // namespace
}  // namespace morvi
