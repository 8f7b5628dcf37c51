/*
 * Applies single performance events to a default Performance and checks which fields each code
 * writes. The conversions are pinned by the expected values: truncation, a floor of zero for
 * unsigned fields, and saturation at the uint32 maximum. The reason counters and the startup
 * stages have rules of their own, so each gets a separate test.
 */
#include <gtest/gtest.h>

#include "native/performance_events.h"

namespace morvi::native_bridge {
namespace {

TEST(PerformanceEvents, EachCodeFillsItsFields) {
    Performance p;
    apply_performance_event(p, 24, 12.5, 80);
    apply_performance_event(p, 25, 2, 1);
    // 640.7 truncates to a width of 640, and the negative height stores 0.
    apply_performance_event(p, 26, 640.7, -3);
    apply_performance_event(p, 27, 8.25, 11.5);
    apply_performance_event(p, 28, 1, 0.35);
    apply_performance_event(p, 29, 0, 0);
    // Of the two code-30 events, one counts as started and one as failed; soundStartMs keeps the
    // later value, 60.
    apply_performance_event(p, 30, 41.5, 1);
    apply_performance_event(p, 30, 60, 0);
    // 1e20 saturates sourceHeight at the uint32 maximum, 4294967295.
    apply_performance_event(p, 31, 1280, 1e20);
    apply_performance_event(p, 32, 3.5, 0);
    apply_performance_event(p, 34, 4, 1);
    apply_performance_event(p, 35, 1, 0.45);
    EXPECT_EQ(p.cpuPercent, 12.5);
    EXPECT_EQ(p.peakRssMb, 80);
    EXPECT_EQ(p.thermal, 2);
    EXPECT_EQ(p.profile, 1);
    EXPECT_EQ(p.width, 640u);
    EXPECT_EQ(p.height, 0u);
    EXPECT_EQ(p.faceMs, 8.25);
    EXPECT_EQ(p.handMs, 11.5);
    EXPECT_TRUE(p.soundEnabled);
    EXPECT_EQ(p.soundVolume, 0.35);
    EXPECT_EQ(p.soundRequests, 1u);
    EXPECT_EQ(p.soundStarted, 1u);
    EXPECT_EQ(p.soundFailed, 1u);
    EXPECT_EQ(p.soundStartMs, 60);
    EXPECT_EQ(p.sourceWidth, 1280u);
    EXPECT_EQ(p.sourceHeight, 4294967295u);
    EXPECT_EQ(p.prepareMs, 3.5);
    EXPECT_EQ(p.validPoints, 4u);
    EXPECT_EQ(p.fallbackPoints, 1u);
    EXPECT_EQ(p.detectionMode, 1);
    EXPECT_EQ(p.detectionRadius, 0.45);
}

TEST(PerformanceEvents, OnlyReasonsOneToSevenAreCounted) {
    Performance p;
    apply_performance_event(p, 33, 7, 3);
    EXPECT_EQ(p.reasonCounts[7], 1u);
    EXPECT_EQ(p.reason, 7);
    EXPECT_EQ(p.phase, 3);
    // Reasons 0, 8 and -1 still overwrite reason and phase, but they count nowhere, so slot 0 of
    // the eight counters never moves.
    for (const double reason : {0.0, 8.0, -1.0}) {
        apply_performance_event(p, 33, reason, 1);
        EXPECT_EQ(p.reason, static_cast<int>(reason));
        EXPECT_EQ(p.phase, 1);
    }
    EXPECT_EQ(p.reasonCounts, (std::array<std::uint64_t, 8>{0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(PerformanceEvents, StartupStagesRecordTheirTimesAndANewStartClearsThem) {
    Performance p;
    apply_performance_event(p, 36, 2, 812.5);
    apply_performance_event(p, 36, 3, 900);
    apply_performance_event(p, 36, 4, 1200.25);
    EXPECT_EQ(p.startupStage, 4);
    EXPECT_EQ(p.sessionStartMs, 812.5);
    EXPECT_EQ(p.firstFrameMs, 900);
    EXPECT_EQ(p.firstAnalysisMs, 1200.25);

    // A negative time ignores the whole event, so neither the stage nor any time changes.
    apply_performance_event(p, 36, 2, -1);  // nothing, not even the stage
    EXPECT_EQ(p.startupStage, 4);
    EXPECT_EQ(p.sessionStartMs, 812.5);

    // Stage 9 has no time field, so only the stage changes.
    apply_performance_event(p, 36, 9, 5);
    EXPECT_EQ(p.startupStage, 9);
    EXPECT_EQ(p.firstFrameMs, 900);

    // Stage 1 marks a new start and zeroes all three recorded times.
    apply_performance_event(p, 36, 1, 0);
    EXPECT_EQ(p.startupStage, 1);
    EXPECT_FALSE(p.sessionStartMs || p.firstFrameMs || p.firstAnalysisMs);
}

}  // namespace
}  // namespace morvi::native_bridge
