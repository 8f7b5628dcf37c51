/*
 * Checks how ReviewStore turns timed frame samples into per-day totals keyed by local date:
 * observed time, calm time, the longest quiet phase, moments per local hour, and the current quiet
 * phase. The fixture drives the monotonic and wall clocks in step and runs in a fixed Central
 * European zone, so midnight, hour and daylight-saving boundaries land on known instants. Moments
 * are also expected to be written to preferences at once.
 */
#include "review/review_store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preferences/memory_preferences.h"
#include "review_test_support.h"

namespace morvi {
namespace {

// Spacing of consecutive frames at fifteen per second.
constexpr double kFrame = 1.0 / 15.0;

struct Sample {
    double t;  // seconds after the start of the run, on both clocks
    bool valid = true;
    bool quiet = true;
    bool moment = false;
};

class ReviewStoreTest : public LocalTimeZoneTest {
  protected:
    // Monotonic and wall time advance together from `start`.
    void feed(Clock::WallTime start, const std::vector<Sample>& samples) {
        for (const Sample& s : samples) {
            // The monotonic reading is offset by 1000 s so it never starts at zero, and a sample
            // that steps back in t steps both clocks back together.
            store.sample(1000.0 + s.t, plusSeconds(start, s.t), s.valid, s.quiet, s.moment);
        }
    }

    // The EXPECT names the missing key before at() throws for it.
    const ReviewDay& day(const std::string& key) {
        EXPECT_TRUE(store.days().contains(key)) << key;
        return store.days().at(key);
    }

    MemoryPreferences preferences;
    ReviewStore store{preferences};
    // 2026-01-15 10:00 local (winter time).
    const Clock::WallTime morning = utc(2026, 1, 15, 9, 0);
};

TEST_F(ReviewStoreTest, TenMinutesOfCalmFramesCountAsOneCalmPhase) {
    std::vector<Sample> samples;
    // Indices 0 to 9000 give 9000 gaps of a fifteenth of a second, exactly 600 s.
    for (int i = 0; i <= 600 * 15; ++i)
        samples.push_back({i * kFrame});
    feed(morning, samples);

    const ReviewDay& d = day("2026-01-15");
    EXPECT_NEAR(d.observedSeconds, 600, 1e-6);
    EXPECT_NEAR(d.calmSeconds, 600, 1e-6);
    EXPECT_NEAR(d.longestQuietSeconds, 600, 1e-6);
    EXPECT_EQ(d.moments, 0);
}

TEST_F(ReviewStoreTest, OnlyCloseValidNeighboursCount) {
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        double observed;
        double calm;
        double longest;
        double quietNow;
    };
    // Gaps count only up to one second and only between two valid samples, and calm time needs
    // both ends quiet. In the restless case six half-second gaps give 3.0 observed, the four with
    // two quiet ends give 2.0 calm, 0 to 1.5 is the longest phase and 2.5 to 3.0 the current one.
    // Going backwards, 5 to 4.5 is dropped and only 4.5 to 5.0 counts.
    const Case cases[] = {
        {"gap over one second", {{0}, {1.2}}, 0, 0, 0, 0},
        {"gap of exactly one second", {{0}, {1.0}}, 1.0, 1.0, 1.0, 1.0},
        {"restless sample between calm ones",
         {{0}, {0.5}, {1.0}, {1.5}, {2.0, true, false}, {2.5}, {3.0}},
         3.0,
         2.0,
         1.5,
         0.5},
        {"invalid sample between valid ones",
         {{0}, {0.5}, {1.0, false}, {1.5}, {2.0}},
         1.0,
         1.0,
         0.5,
         0.5},
        {"restless frames count as observed only",
         {{0, true, false}, {0.5, true, false}, {1.0, true, false}},
         1.0,
         0,
         0,
         0},
        {"clock step backwards", {{5}, {4.5}, {5.0}}, 0.5, 0.5, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferences fresh;
        // A fresh store and preferences for each case keep totals from carrying over.
        ReviewStore run(fresh);
        for (const Sample& s : c.samples) {
            run.sample(1000.0 + s.t, plusSeconds(morning, s.t), s.valid, s.quiet, s.moment);
        }
        const ReviewDay& d = run.days().at("2026-01-15");
        EXPECT_DOUBLE_EQ(d.observedSeconds, c.observed);
        EXPECT_DOUBLE_EQ(d.calmSeconds, c.calm);
        EXPECT_DOUBLE_EQ(d.longestQuietSeconds, c.longest);
        EXPECT_DOUBLE_EQ(run.quietSeconds(), c.quietNow);
    }
}

TEST_F(ReviewStoreTest, MomentCountsAtItsLocalHourSavesAtOnceAndRestartsTheCalmPhase) {
    // 14:35 local is 13:35 UTC in winter.
    const Clock::WallTime afternoon = utc(2026, 1, 15, 13, 35);
    feed(afternoon, {{0}, {0.5}, {1.0}, {1.5}, {2.0}});
    ASSERT_DOUBLE_EQ(store.quietSeconds(), 2.0);
    // Taken after the calm phase, so only the write caused by the moment is measured.
    const int writesBefore = preferences.writeCount();

    feed(afternoon, {{2.5, true, true, true}});

    const ReviewDay& d = day("2026-01-15");
    EXPECT_EQ(d.moments, 1);
    EXPECT_EQ(d.hourly[14], 1);
    EXPECT_EQ(preferences.writeCount(), writesBefore + 1);
    // The gap before the moment frame starts the new calm phase.
    EXPECT_DOUBLE_EQ(store.quietSeconds(), 0.5);
    // The two-second phase ended by the moment stays the longest, and the gap into the moment
    // still adds to calm time: 2.0 + 0.5.
    EXPECT_DOUBLE_EQ(d.longestQuietSeconds, 2.0);
    EXPECT_DOUBLE_EQ(d.calmSeconds, 2.5);

    // A moment counts whether or not its frame was a reliable observation.
    feed(afternoon, {{3.0, false, false, true}});
    EXPECT_EQ(day("2026-01-15").moments, 2);
    EXPECT_EQ(day("2026-01-15").hourly[14], 2);
}

TEST_F(ReviewStoreTest, TheGapAcrossLocalMidnightCountsOnNeitherDay) {
    // 23:59:59.0 local on 2026-01-14.
    const Clock::WallTime lateEvening = utc(2026, 1, 14, 22, 59, 59.0);
    // Samples at 23:59:59.0, .4 and .8 fall on the 14th and those from 00:00:00.2 on the 15th, so
    // the 0.4 s gap between the feeds crosses midnight.
    feed(lateEvening, {{0}, {0.4}, {0.8}});
    feed(lateEvening, {{1.2}, {1.6}, {2.0}});

    EXPECT_NEAR(day("2026-01-14").observedSeconds, 0.8, 1e-9);
    EXPECT_NEAR(day("2026-01-14").longestQuietSeconds, 0.8, 1e-9);
    EXPECT_NEAR(day("2026-01-15").observedSeconds, 0.8, 1e-9);
    EXPECT_NEAR(day("2026-01-15").calmSeconds, 0.8, 1e-9);
    EXPECT_NEAR(day("2026-01-15").longestQuietSeconds, 0.8, 1e-9);
}

TEST_F(ReviewStoreTest, TheNewDayStartsWithItsFirstValidSampleOrMoment) {
    const Clock::WallTime lateEvening = utc(2026, 1, 14, 22, 59, 59.5);
    // The sample at 0.6 s is past midnight but invalid, so it does not create the new day.
    feed(lateEvening, {{0}, {0.6, false}});
    EXPECT_FALSE(store.days().contains("2026-01-15"));

    // A moment at 00:00:00.3 creates the day despite its invalid frame, counting in hour 0 with no
    // observed time.
    feed(lateEvening, {{0.8, false, false, true}});
    const ReviewDay& d = day("2026-01-15");
    EXPECT_EQ(d.moments, 1);
    EXPECT_EQ(d.hourly[0], 1);
    EXPECT_EQ(d.observedSeconds, 0);
}

TEST_F(ReviewStoreTest, DaylightSavingChangesKeepHoursAndObservedTime) {
    // Spring: 01:59:58 CET runs on to 03:00:02 CEST, four seconds later.
    const Clock::WallTime spring = utc(2026, 3, 29, 0, 59, 58.0);
    std::vector<Sample> samples;
    // Nine half-second samples span four seconds while the wall clock jumps an hour; 4.0 observed
    // shows the gaps are counted across the jump.
    for (int i = 0; i <= 8; ++i)
        samples.push_back({i * 0.5});
    samples[3].moment = true;  // 01:59:59.5
    samples[6].moment = true;  // 03:00:01
    feed(spring, samples);

    const ReviewDay& march = day("2026-03-29");
    EXPECT_DOUBLE_EQ(march.observedSeconds, 4.0);
    EXPECT_EQ(march.hourly[1], 1);
    EXPECT_EQ(march.hourly[2], 0);
    EXPECT_EQ(march.hourly[3], 1);

    // Autumn: the hour from 02:00 runs twice; 02:30 CEST and 02:30 CET both count in hour 2.
    feed(utc(2026, 10, 25, 0, 30), {{0, false, false, true}});
    feed(utc(2026, 10, 25, 1, 30), {{0, false, false, true}});
    const ReviewDay& october = day("2026-10-25");
    EXPECT_EQ(october.moments, 2);
    EXPECT_EQ(october.hourly[2], 2);
}

TEST_F(ReviewStoreTest, DayKeyIsTheLocalDate) {
    // In winter 23:00 UTC is local midnight, in summer 22:00 UTC is; the 59.9 s case is the last
    // instant of the 10th.
    EXPECT_EQ(ReviewStore::dayKey(utc(2026, 12, 9, 23, 0)), "2026-12-10");
    EXPECT_EQ(ReviewStore::dayKey(utc(2026, 12, 10, 22, 59, 59.9)), "2026-12-10");
    EXPECT_EQ(ReviewStore::dayKey(utc(2026, 7, 4, 21, 59)), "2026-07-04");
    EXPECT_EQ(ReviewStore::dayKey(utc(2026, 7, 4, 22, 0)), "2026-07-05");
}

}  // namespace
}  // namespace morvi
