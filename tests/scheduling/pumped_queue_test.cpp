/*
 * Exercises PumpedQueue, a serial queue that runs nothing by itself: queued work runs only when
 * the test pumps it through runPending, sync or advance, and timers fire only as advance moves a
 * FakeClock to each deadline. The fixture shares one clock and one queue, and note stamps each
 * event with the fake time in milliseconds so order and timing can be compared as strings. Later
 * tests cover cancelling timers, handles that outlive the queue, and delays or intervals that
 * cannot be scheduled.
 */
#include "scheduling/pumped_queue.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace morvi {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PumpedQueueTest : public ::testing::Test {
  protected:
    // Records what happened and when, in whole milliseconds since the test began.
    void note(const std::string& what) {
        // Rounded to whole milliseconds so a deadline such as 2.5 s prints as 2500 despite
        // rounding in the clock's doubles.
        const long ms = std::lround((clock.monotonicSeconds() - kStart) * 1000);
        events.push_back(what + "@" + std::to_string(ms));
    }

    static constexpr double kStart = 1000.0;
    FakeClock clock{kStart};
    PumpedQueue queue{clock};
    std::vector<std::string> events;
};

TEST_F(PumpedQueueTest, RunsNothingUntilPumpedThenEverythingInOrder) {
    queue.async([&] {
        events.push_back("a");
        // Work queued while pumping runs in the same runPending, after what was already waiting.
        queue.async([&] { events.push_back("queued by a"); });
    });
    queue.async([&] { events.push_back("b"); });
    EXPECT_THAT(events, IsEmpty());

    queue.runPending();
    EXPECT_THAT(events, ElementsAre("a", "b", "queued by a"));
}

TEST_F(PumpedQueueTest, SyncRunsPendingWorkFirstButNestedSyncAtOnce) {
    queue.async([&] {
        // This sync is made on the pumping thread, so it runs inline instead of waiting behind
        // "pending".
        queue.sync([&] { events.push_back("nested"); });
        events.push_back("after nested");
    });
    queue.async([&] { events.push_back("pending"); });
    // From outside the queue, sync first drains everything queued before it.
    queue.sync([&] { events.push_back("sync"); });
    EXPECT_THAT(events, ElementsAre("nested", "after nested", "pending", "sync"));
}

TEST_F(PumpedQueueTest, IsCurrentOnlyOnThePumpingThreadWhileItRunsWork) {
    bool in_async = false;
    bool in_sync = false;
    bool on_other_thread = true;
    queue.async([&] {
        in_async = queue.isCurrent();
        // Another thread asking while this work runs still gets false.
        std::thread([&] { on_other_thread = queue.isCurrent(); }).join();
    });
    EXPECT_FALSE(queue.isCurrent());
    queue.runPending();
    queue.sync([&] { in_sync = queue.isCurrent(); });

    EXPECT_TRUE(in_async);
    EXPECT_TRUE(in_sync);
    EXPECT_FALSE(on_other_thread);
    EXPECT_FALSE(queue.isCurrent());
}

TEST_F(PumpedQueueTest, AdvanceFiresTimersAtTheirDeadlinesInTimeOrder) {
    auto once = queue.after(2.5, [&] {
        note("once");
        queue.async([&] { note("work queued by once"); });
    });
    auto repeating = queue.repeating(1.0, [&] { note("tick"); });
    queue.async([&] { note("pending"); });

    // The clock moves to each deadline in turn, so pending work runs at 0 and the work queued by
    // the one-shot timer runs at 2500, before the tick due at 3000.
    queue.advance(3.0);
    EXPECT_THAT(events, ElementsAre("pending@0", "tick@1000", "tick@2000", "once@2500",
                                    "work queued by once@2500", "tick@3000"));
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), kStart + 3.0);

    events.clear();
    // The repeating timer keeps its one-second phase across separate advance calls.
    queue.advance(2.0);
    EXPECT_THAT(events, ElementsAre("tick@4000", "tick@5000"));
}

TEST_F(PumpedQueueTest, ALateTickFiresOnceAndTheFollowingOnesKeepTheirPhase) {
    int ticks = 0;
    auto timer = queue.repeating(1.0, [&] {
        note("tick");
        // The second tick holds the queue for three and a half intervals.
        if (++ticks == 2)
            clock.advance(3.5);
    });
    // The clock reaches 5.5 s inside the second tick; the missed deadlines at 3, 4 and 5 s give a
    // single tick at 5500, after which ticks fall on whole seconds again.
    queue.advance(7.0);
    EXPECT_THAT(events,
                ElementsAre("tick@1000", "tick@2000", "tick@5500", "tick@6000", "tick@7000"));
}

TEST_F(PumpedQueueTest, TimersStopWhenCancelledOrReleased) {
    int cancelled_ticks = 0;
    int released_ticks = 0;
    int self_cancelling_ticks = 0;
    auto cancelled = queue.repeating(1.0, [&] { ++cancelled_ticks; });
    auto released = queue.after(1.0, [&] { ++released_ticks; });
    std::unique_ptr<QueueTimer> self_cancelling;
    self_cancelling = queue.repeating(1.0, [&] {
        ++self_cancelling_ticks;
        // Dropping its own handle from inside the tick stops every later tick.
        self_cancelling.reset();
    });

    // Both happen before any deadline arrives, so neither timer fires.
    cancelled->cancel();
    released.reset();
    queue.advance(5.0);

    EXPECT_EQ(cancelled_ticks, 0);
    EXPECT_EQ(released_ticks, 0);
    EXPECT_EQ(self_cancelling_ticks, 1);
}

TEST(PumpedQueueLifetime, ATimerHandleMayOutliveItsQueue) {
    FakeClock clock;
    auto queue = std::make_unique<PumpedQueue>(clock);
    auto timer = queue->repeating(1.0, [] {});
    queue.reset();
    // Cancelling and then destroying the handle after the queue is gone must not reach back into
    // the freed queue.
    timer->cancel();
    timer.reset();
}

struct UnschedulableTimer {
    const char* name;
    std::function<std::unique_ptr<QueueTimer>(SerialQueue&, SerialQueue::Work)> make;
};

// Lets gtest print each case by its name in failure messages.
void PrintTo(const UnschedulableTimer& c, std::ostream* out) {
    *out << c.name;
}

class PumpedQueueUnschedulableTest : public PumpedQueueTest,
                                     public ::testing::WithParamInterface<UnschedulableTimer> {};

TEST_P(PumpedQueueUnschedulableTest, NeverFires) {
    int ticks = 0;
    auto timer = GetParam().make(queue, [&] { ++ticks; });
    // A billion seconds passes any finite deadline, so the count stays at zero only because these
    // timers were never scheduled.
    queue.advance(1e9);
    EXPECT_EQ(ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, PumpedQueueUnschedulableTest,
    ::testing::Values(UnschedulableTimer{"RepeatingNaN",
                                         [](SerialQueue& q, SerialQueue::Work w) {
                                             return q.repeating(std::nan(""), std::move(w));
                                         }},
                      UnschedulableTimer{"RepeatingZero",
                                         [](SerialQueue& q, SerialQueue::Work w) {
                                             return q.repeating(0.0, std::move(w));
                                         }},
                      UnschedulableTimer{"RepeatingNegative",
                                         [](SerialQueue& q, SerialQueue::Work w) {
                                             return q.repeating(-1.0, std::move(w));
                                         }},
                      UnschedulableTimer{"RepeatingInfinite",
                                         [](SerialQueue& q, SerialQueue::Work w) {
                                             return q.repeating(INFINITY, std::move(w));
                                         }},
                      UnschedulableTimer{"AfterNaN",
                                         [](SerialQueue& q, SerialQueue::Work w) {
                                             return q.after(std::nan(""), std::move(w));
                                         }},
                      UnschedulableTimer{"AfterInfinite",
                                         [](SerialQueue& q, SerialQueue::Work w) {
                                             return q.after(INFINITY, std::move(w));
                                         }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PumpedQueueTest, ANegativeDelayMeansNow) {
    // A delay below zero fires at the current time, shown as 0 ms.
    auto timer = queue.after(-5.0, [&] { note("once"); });
    queue.advance(0.0);
    EXPECT_THAT(events, ElementsAre("once@0"));
}

TEST_F(PumpedQueueTest, AnIntervalBelowAMicrosecondIsRaisedToOne) {
    int ticks = 0;
    auto timer = queue.repeating(1e-300, [&] { ++ticks; });
    queue.advance(0.001);
    // With the interval raised to one microsecond, 0.001 s holds 1000 ticks; the tolerance of one
    // allows for rounding of the deadlines.
    EXPECT_NEAR(ticks, 1000, 1);
}

}  // namespace
}  // namespace morvi
