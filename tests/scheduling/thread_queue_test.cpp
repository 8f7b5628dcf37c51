#include "scheduling/thread_queue.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scheduling/clock.h"

namespace morvi {
namespace {

using ::testing::ElementsAre;

// A one-way signal between threads. The time limit is only a guard that turns a deadlock into
// a failure instead of a hung test run; no test depends on how fast anything is.
class Gate {
  public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    [[nodiscard]] bool wait() {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(ThreadQueue, ManyThreadsQueueingAtOnceGetSerialFifoWork) {
    ThreadQueue queue;
    constexpr int kThreads = 8;
    constexpr int kItems = 300;
    std::vector<std::vector<int>> seen(kThreads);  // touched by queued work only
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> sync_returned_early{false};

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i) {
                auto record = [&, t, i] {
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    seen[t].push_back(i);
                    running.fetch_sub(1);
                };
                if (i % 3 == 0) {
                    queue.sync(record);
                    // Everything this thread queued so far has run, and nothing after it.
                    if (seen[t].size() != static_cast<std::size_t>(i) + 1) {
                        sync_returned_early = true;
                    }
                } else {
                    queue.async(record);
                }
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    queue.sync([] {});

    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(sync_returned_early);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kItems));
        for (int i = 0; i < kItems; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(ThreadQueue, SyncFromItsOwnThreadRunsInline) {
    ThreadQueue queue;
    std::vector<std::string> order;
    bool outer_current = false;
    bool inner_current = false;
    queue.sync([&] {
        outer_current = queue.isCurrent();
        queue.sync([&] {
            inner_current = queue.isCurrent();
            order.push_back("inner");
        });
        order.push_back("outer");
    });
    Gate nested_in_async;
    queue.async([&] { queue.sync([&] { nested_in_async.open(); }); });

    ASSERT_TRUE(nested_in_async.wait());
    EXPECT_THAT(order, ElementsAre("inner", "outer"));
    EXPECT_TRUE(outer_current);
    EXPECT_TRUE(inner_current);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(ThreadQueue, TimerTicksRunOnTheQueueThreadBetweenWork) {
    // Declared before the queue, so its work never outlives what it touches.
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> off_queue{false};
    int ticks = 0;  // touched on the queue only
    Gate ticked_enough;
    Gate once_fired;
    ThreadQueue queue;
    auto serial = [&] {
        if (running.fetch_add(1) != 0)
            overlapped = true;
        if (!queue.isCurrent())
            off_queue = true;
        running.fetch_sub(1);
    };
    auto repeating = queue.repeating(0.0005, [&] {
        serial();
        if (++ticks == 20)
            ticked_enough.open();
    });
    auto once = queue.after(0.001, [&] {
        serial();
        once_fired.open();
    });
    for (int i = 0; i < 2000; ++i)
        queue.async(serial);

    ASSERT_TRUE(ticked_enough.wait());
    ASSERT_TRUE(once_fired.wait());
    repeating.reset();
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(off_queue);
}

TEST(ThreadQueue, RepeatingTicksNeverComeEarlyNorInABurstAfterABlock) {
    ThreadQueue queue;
    SystemClock clock;
    constexpr double kInterval = 0.002;
    constexpr int kBlocker = 3;  // this tick holds the queue for five intervals
    constexpr int kTicks = 10;
    std::vector<double> ticks;  // touched on the queue only
    double released = 0;
    Gate done;

    const double created = clock.monotonicSeconds();
    auto timer = queue.repeating(kInterval, [&] {
        ticks.push_back(clock.monotonicSeconds());
        if (ticks.size() == kBlocker) {
            while (clock.monotonicSeconds() < ticks.back() + 5 * kInterval) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            released = clock.monotonicSeconds();
        }
        if (ticks.size() == kTicks)
            done.open();
    });
    ASSERT_TRUE(done.wait());
    timer.reset();
    queue.sync([] {});

    for (int n = 1; n <= kBlocker; ++n) {
        EXPECT_GE(ticks[n - 1], created + n * kInterval) << "tick " << n << " came early";
    }
    // After the block, the first tick makes up for all missed deadlines at once; every later
    // one waits for a deadline of its own, and fewer than (span / interval) + 1 of those fit.
    for (int n = kBlocker + 1; n <= kTicks; ++n) {
        const int since_release = n - kBlocker;
        const double span = ticks[n - 1] - released;
        EXPECT_LE(since_release, 2 + std::floor(span / kInterval)) << "burst at tick " << n;
    }
}

TEST(ThreadQueue, CancellingFromAnotherThreadWhileTickingIsSafeAndFinal) {
    ThreadQueue queue;
    auto resource = std::make_shared<int>(0);
    std::atomic<int> ticks{0};
    Gate in_tick;
    Gate release;
    auto timer = queue.repeating(0.0005, [&, resource] {
        ++*resource;
        if (ticks.fetch_add(1) == 0) {
            in_tick.open();
            EXPECT_TRUE(release.wait());
        }
    });
    ASSERT_TRUE(in_tick.wait());
    timer.reset();  // while the first tick is still running
    release.open();
    queue.sync([] {});
    const int after_cancel = ticks.load();

    // A later timer shares the schedule: every deadline of the cancelled one comes before it.
    Gate later_fired;
    auto later = queue.after(0.005, [&] { later_fired.open(); });
    ASSERT_TRUE(later_fired.wait());
    queue.sync([] {});

    EXPECT_EQ(after_cancel, 1);
    EXPECT_EQ(ticks.load(), after_cancel);
    EXPECT_EQ(resource.use_count(), 1) << "the cancelled tick was not released";
}

TEST(ThreadQueue, TimersMadeAndDroppedOnManyThreadsStopForGood) {
    ThreadQueue queue;
    std::atomic<int> ticks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto timer = queue.repeating(0.00001, [&] { ++ticks; });
                auto once = queue.after(0.0, [&] { ++ticks; });
                queue.async([] {});
                if (i % 2 == 0)
                    timer->cancel();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    queue.sync([] {});
    const int settled = ticks.load();

    Gate later_fired;
    auto later = queue.after(0.005, [&] { later_fired.open(); });
    ASSERT_TRUE(later_fired.wait());
    queue.sync([] {});
    EXPECT_EQ(ticks.load(), settled);
}

TEST(ThreadQueue, ATimerMayCancelItselfFromItsTick) {
    ThreadQueue queue;
    int ticks = 0;  // touched on the queue only
    std::unique_ptr<QueueTimer> timer;
    queue.sync([&] {
        timer = queue.repeating(0.0005, [&] {
            ++ticks;
            timer.reset();
        });
    });
    Gate later_fired;
    auto later = queue.after(0.005, [&] { later_fired.open(); });
    ASSERT_TRUE(later_fired.wait());
    queue.sync([] {});
    EXPECT_EQ(ticks, 1);
}

TEST(ThreadQueue, DestructionFinishesTheCurrentWorkAndReleasesTheRest) {
    auto token = std::make_shared<int>(0);
    std::vector<int> ran;  // touched by queued work, read once the queue is gone
    Gate entered;
    Gate release;
    std::unique_ptr<QueueTimer> timer;
    {
        auto queue = std::make_unique<ThreadQueue>();
        queue->async([&] {
            entered.open();
            EXPECT_TRUE(release.wait());
        });
        for (int i = 0; i < 100; ++i)
            queue->async([&ran, i, token] { ran.push_back(i); });
        timer = queue->repeating(0.0005, [token] {});
        ASSERT_TRUE(entered.wait());
        // Whether the release comes before or after destruction begins, it must not hang.
        std::thread releaser([&] { release.open(); });
        queue.reset();
        releaser.join();
    }
    timer->cancel();  // the handle outlived its queue
    timer.reset();

    EXPECT_EQ(token.use_count(), 1) << "queued work was leaked";
    for (std::size_t i = 0; i < ran.size(); ++i)
        EXPECT_EQ(ran[i], static_cast<int>(i));
}

}  // namespace
}  // namespace morvi
