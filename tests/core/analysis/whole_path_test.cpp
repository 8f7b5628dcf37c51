// The engine with the real detector on composite camera pictures.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.h"
#include "vision/composites.h"
#include "vision/onnx_detector.h"

namespace morvi::test {
namespace {

class WholePath : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        services.makeDetector = [] { return std::make_unique<OnnxDetector>(); };
    }

    // Delivers the picture as camera frames 1/15 s apart for four seconds; the events of them
    // all.
    std::vector<Event> watch(Composite kind) {
        const auto picture = make_composite(kind);
        if (!picture)
            return {};
        start(clock.monotonicSeconds());
        std::vector<Event> all;
        for (int frame = 0; frame < 60; ++frame) {
            const auto events = deliver(picture->frame());
            all.insert(all.end(), events.begin(), events.end());
            clock.advance(1.0 / 15);
        }
        return all;
    }
};

TEST_F(WholePath, HandAtTheMouthFiresAfterTheHold) {
    const auto events = watch(Composite::HandAtMouth);
    if (events.empty())
        GTEST_SKIP() << "test photos missing";
    const auto frames = only(events, 1);
    ASSERT_EQ(frames.size(), 60u);
    for (const Event& frame : frames) {
        EXPECT_GE(frame.a, 0);
        EXPECT_LT(frame.a, 0.3);
        EXPECT_EQ(frame.b, 1);
    }
    ASSERT_EQ(only(events, 2).size(), 1u);
    // Not on the first frame: the hand has to stay.
    const auto firstApproach = std::find(events.begin(), events.end(), Event{2, 0, 0});
    EXPECT_GT(std::count(events.begin(), firstApproach, Event{5, 0, 0}), 5);
    EXPECT_EQ(only(events, 33).back().a, 6);
    EXPECT_EQ(only(events, 20).back().a, 1);
}

TEST_F(WholePath, HandFarAwayDoesNotFire) {
    const auto events = watch(Composite::HandFarAway);
    if (events.empty())
        GTEST_SKIP() << "test photos missing";
    EXPECT_TRUE(only(events, 2).empty());
    for (const Event& reason : only(events, 33))
        EXPECT_EQ(reason.a, 4);
    for (const Event& frame : only(events, 1))
        EXPECT_GT(frame.a, 0.3);
}

}  // namespace
}  // namespace morvi::test
