// The engine's per-frame work, driven through its capture entry points.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine_fixture.h"

namespace morvi::test {
namespace {

// Fifteen analyses a second is the engine's cap; stepping by twice this keeps each later frame
// past the cap.
constexpr double kFrameInterval = 1.0 / 15;

// Index fingertip 0.04 image widths right of the mouth centre: 0.1 face widths.
HandObservation indexAtMouth() {
    return hand({{HandJoint::IndexTip, {0.54, 0.42}}});
}

using FrameAnalysis = EngineFixture;

TEST_F(FrameAnalysis, FirstAnalysedFrameInMouthModeSendsTheFixedOrder) {
    steps.push_back({std::vector{face()}, std::vector{indexAtMouth()}});
    start(clock.monotonicSeconds() - 0.5);

    const auto events = deliver();

    EXPECT_EQ(codes(events), (std::vector<int>{5,  36, 31, 32, 26, 6,  12, 7,  12, 27, 8, 12,
                                               19, 12, 1,  36, 3,  20, 21, 33, 34, 35, 22}));
    // The clock stands still, so every duration is 0 and the start began 0.5 s ago.
    EXPECT_EQ(events[1], (Event{36, 3, 500}));
    // Codes 31 and 26 both carry 640 by 480 because this grey frame is not downscaled; see
    // LargeFramesAreAnalysedDownscaled.
    EXPECT_EQ(events[2], (Event{31, 640, 480}));
    EXPECT_EQ(events[3], (Event{32, 0, 0}));
    EXPECT_EQ(events[4], (Event{26, 640, 480}));
    EXPECT_EQ(events[6], (Event{12, 2, 0}));
    EXPECT_EQ(events[8], (Event{12, 3, 0}));
    EXPECT_EQ(events[9], (Event{27, 0, 0}));
    EXPECT_EQ(events[11], (Event{12, 4, 0}));
    EXPECT_EQ(events[12], (Event{19, 1, 1}));
    EXPECT_EQ(events[13], (Event{12, 5, 0}));
    // Checked with a tolerance because 0.1 comes from dividing 0.04 image widths by the face
    // width, which floating point does not give exactly.
    EXPECT_EQ(events[14].b, 1);
    EXPECT_NEAR(events[14].a, 0.1, 1e-9);
    EXPECT_EQ(events[15], (Event{36, 4, 500}));
    EXPECT_EQ(events[16], (Event{3, 2, 0}));
    EXPECT_EQ(events[17], (Event{20, 0, 0}));
    EXPECT_EQ(events[18], (Event{21, 0, 0}));
    EXPECT_EQ(events[19].a, 5);  // inside the radius, not yet held long enough
    EXPECT_EQ(events[20], (Event{34, 1, 0}));
    // 0.3 is the initial radius in mouth mode, as the engine tests' detection config also reports.
    EXPECT_EQ(events[21], (Event{35, 0, 0.3}));
    EXPECT_EQ(events[22], (Event{22, 0, 0}));

    // Both marks belong to the session's first frame only.
    clock.advance(kFrameInterval * 2);
    const auto next = deliver();
    EXPECT_TRUE(only(next, 36).empty());
    EXPECT_TRUE(only(next, 3).empty());
}

TEST_F(FrameAnalysis, AnalysesAtMostFifteenFramesASecond) {
    start(clock.monotonicSeconds());
    ASSERT_FALSE(only(deliver(), 31).empty());

    // 0.06 s is below 1/15 s (about 0.0667 s), so this frame is not analysed and yields only code
    // 5.
    clock.advance(0.06);
    EXPECT_EQ(deliver(), (std::vector<Event>{{5, 0, 0}}));

    // Counted from the last analysis, not from the frame in between.
    clock.advance(0.01);
    // 0.06 + 0.01 = 0.07 s since the last analysis is past the cap, so this one is analysed.
    EXPECT_EQ(only(deliver(), 31).size(), 1u);
    clock.advance(kFrameInterval);
    EXPECT_EQ(only(deliver(), 31).size(), 1u);
}

// While snoozed, a frame still yields code 5 but neither is analysed nor moves the time of the
// last frame.
TEST_F(FrameAnalysis, FramesOutsideDetectionOnlyCount) {
    start(clock.monotonicSeconds());
    const auto before = NativeEngineTestAccess::lastFrameAt(*engine);
    // A deadline already in the past still blocks until the watchdog clears it.
    engineQueue.sync([&] {
        // Set on the engine queue through the test access, like every other engine access in the
        // fixture.
        NativeEngineTestAccess::snoozeUntil(*engine, clock.wallNow() - std::chrono::seconds(1));
    });
    clock.advance(0.5);
    EXPECT_EQ(deliver(), (std::vector<Event>{{5, 0, 0}}));
    EXPECT_EQ(NativeEngineTestAccess::lastFrameAt(*engine), before);
}

TEST_F(FrameAnalysis, SampleWithoutImageIsAFrameError) {
    start(clock.monotonicSeconds());
    // A frame without an image yields code 5, then code 12 with 6, then code 4.
    EXPECT_EQ(deliver(BgraFrame{}), (std::vector<Event>{{5, 0, 0}, {12, 6, 0}, {4, 0, 0}}));
}

TEST_F(FrameAnalysis, DroppedFrameSendsOnlyItsEvent) {
    start(clock.monotonicSeconds());
    // A dropped frame is reported through the queue; drain runs it and anything it posts.
    engineQueue.sync([&] { engine->captureOutputDropped(); });
    EXPECT_EQ(drain(), (std::vector<Event>{{18, 0, 0}}));
}

// Which request fails, and the events of the success path that come before it.
struct FailureCase {
    std::string name;
    DetectorStep step;
    // Codes expected between the shared prefix and the shared tail when this request fails.
    std::vector<int> before;
};

// Lets gtest print a case by its name.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedAnalysis : public EngineFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedAnalysis, TakesTheFailurePath) {
    steps.push_back({std::vector{face()}, std::vector{indexAtMouth()}});
    // The first step succeeds, so the second analysis, which fails, has earlier results to keep.
    steps.push_back(GetParam().step);
    start(clock.monotonicSeconds());
    deliver();
    clock.advance(kFrameInterval * 2);

    const auto events = deliver();

    // No 36 or 3 here, since those belong to a session's first frame only.
    std::vector<int> expected{5, 31, 32, 26, 6, 12};
    expected.insert(expected.end(), GetParam().before.begin(), GetParam().before.end());
    expected.insert(expected.end(), {20, 21, 33, 4, 22});
    EXPECT_EQ(codes(events), expected);
    // The last five events are the tail appended above: 20, 21, 33, 4, 22.
    const auto tail = std::vector<Event>(events.end() - 5, events.end());
    EXPECT_EQ(tail[1], (Event{21, 1, 3}));
    // On either failure, code 33 carries 7, outside the 1 to 6 seen on the success paths.
    EXPECT_EQ(tail[2].a, 7);
    EXPECT_EQ(tail[3], (Event{4, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FailedAnalysis,
    ::testing::Values(FailureCase{"face", {std::nullopt, std::vector{indexAtMouth()}}, {}},
                      FailureCase{"hands", {std::vector{face()}, std::nullopt}, {7, 12}}),
    [](const auto& info) { return info.param.name; });

TEST_F(FrameAnalysis, FaceModeFiresAfterTheHoldWithAHandInsideTheFace) {
    // Mode 1 is face mode, as detectionSettingsJSON shows in the engine tests.
    preferences.set("morvi.native.detection-mode.v1", std::int64_t{1});
    const std::string sound = R"({"enabled":true,"preset":1,"volume":0.5})";
    // The sound is enabled, so firing produces a sound request and the player's start report.
    preferences.set("morvi.native.sound.v1", Bytes(sound.begin(), sound.end()));
    // A fingertip on the lips, well inside the face polygon.
    steps.push_back(
        {std::vector{face()}, std::vector{hand({{HandJoint::MiddleTip, {0.5, 0.42}}})}});
    start(clock.monotonicSeconds());

    std::vector<double> reasons;
    std::vector<Event> all;
    // Stops at the first frame with code 2, or after 90 frames, which is six seconds at fifteen a
    // second.
    for (int frame = 0; frame < 90 && only(all, 2).empty(); ++frame) {
        const auto events = deliver();
        all.insert(all.end(), events.begin(), events.end());
        const auto frameEvents = only(events, 1);
        ASSERT_EQ(frameEvents.size(), 1u);
        EXPECT_EQ(frameEvents[0].a, 0);
        // Code 33 is present once per frame; its value is collected to check the hold below.
        reasons.push_back(only(events, 33).at(0).a);
        if (!only(events, 2).empty()) {
            // The approach, the cue condition, the sound request and the rest of the frame;
            // the sound's start follows from the player.
            const auto order = codes(events);
            const auto at = std::find(order.begin(), order.end(), 2);
            EXPECT_EQ(std::vector<int>(at, order.end()),
                      (std::vector<int>{2, 20, 29, 21, 33, 34, 35, 22, 30}));
            EXPECT_EQ(only(events, 20).at(0).a, 1);
            // 0.3 / 7.5 = 0.04, the mouth radius scaled down for face mode.
            EXPECT_EQ(only(events, 35).at(0), (Event{35, 1, 0.3 / 7.5}));
        }
        clock.advance(kFrameInterval);
    }

    ASSERT_EQ(only(all, 2).size(), 1u) << "no approach within six seconds";
    // The firing frame reports 6. After popping it, more than five earlier frames remain, each
    // reporting 5, so firing took at least six frames.
    EXPECT_EQ(reasons.back(), 6);
    reasons.pop_back();
    EXPECT_GT(reasons.size(), 5u);
    for (double reason : reasons)
        EXPECT_EQ(reason, 5);
    // The sound played and reported its start.
    const auto started = only(all, 30);
    ASSERT_EQ(started.size(), 1u);
    // The player reports the start of the sound that was asked for.
    EXPECT_EQ(started[0].b, 1);
}

TEST_F(FrameAnalysis, ReasonAndTrackingFollowWhatWasSeen) {
    struct Case {
        std::string name;
        DetectorStep step;
        Event tracking;
        double reason;
        bool measured;  // a distance reached the gate
    };
    const HandObservation unusable = hand({{HandJoint::IndexTip, {0.54, 0.42}, 0.1f}});
    const HandObservation far = hand({{HandJoint::IndexTip, {0.9, 0.9}}});
    const std::vector<Case> cases{
        {"no face",
         {std::vector<FaceObservation>{}, std::vector{indexAtMouth()}},
         {21, 1, 1},
         1,
         false},
        {"no hand", {std::vector{face()}, std::vector<HandObservation>{}}, {21, 0, 0}, 2, false},
        {"no usable point", {std::vector{face()}, std::vector{unusable}}, {21, 1, 2}, 3, false},
        {"outside", {std::vector{face()}, std::vector{far}}, {21, 0, 0}, 4, true},
    };
    for (const Case& c : cases) {
        // assign replaces the whole script, so this engine's detector answers only the case's
        // step; start then builds a new engine.
        steps.assign({c.step});
        start(clock.monotonicSeconds());
        const auto events = deliver();
        EXPECT_EQ(only(events, 21).at(0), c.tracking) << c.name;
        EXPECT_EQ(only(events, 33).at(0).a, c.reason) << c.name;
        if (c.measured) {
            EXPECT_GT(only(events, 1).at(0).a, 0.3) << c.name;
        } else {
            // -1 marks frames where no distance was measured.
            EXPECT_EQ(only(events, 1).at(0).a, -1) << c.name;
        }
        clock.advance(1);
    }
}

TEST_F(FrameAnalysis, LargeFramesAreAnalysedDownscaled) {
    start(clock.monotonicSeconds());
    const auto events = deliver(greyFrame(1920, 1080));
    EXPECT_EQ(only(events, 31).at(0), (Event{31, 1920, 1080}));
    // 1920 by 1080 is scaled to 640 wide and keeps its 16:9 shape, so 360 high.
    EXPECT_EQ(only(events, 26).at(0), (Event{26, 640, 360}));
}

}  // namespace
}  // namespace morvi::test
