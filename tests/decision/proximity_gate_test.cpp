/*
 * Drives ProximityGate through timed runs of distance and visibility samples and checks the phase
 * it reports, the times it fires and its recorded timestamps. As the tests use them, phase 1 is
 * the candidate wait, 2 the near phase that ends in firing, 3 the active episode after firing, 4 a
 * distance lost during an episode and 5 a long loss, with 0 outside all of them. A default gate
 * (radius 0.3, hold 2.0, no continuous approach) fed close samples every 0.25 s fires once, 2.5 s
 * after the first sample. Helpers build starting states and snapshot state, so each test can
 * compare whole gates or step the gate from a known point.
 */
#include "decision/proximity_gate.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "decision/detection_mode.h"

namespace morvi {
namespace {

// Non-finite values test two rules: times that are not finite are ignored, and distances that are
// not finite count as no distance.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// One frame at 15 frames per second, the spacing at which the face gate fires; 0.25 s is too
// sparse for it.
constexpr double kFrame = 1.0 / 15.0;

// Packs the gate's parameters and state fields into a tuple, so two gates, or one gate before and
// after an update, compare with a single equality; a field left out would go unchecked in every
// test that compares this way.
auto fields(const ProximityGate& g) {
    return std::make_tuple(g.radius, g.hold, g.continuousApproach, g.active, g.uncertain, g.episode,
                           g.nearSince, g.candidateSince, g.smoothedDistance, g.lastFinite,
                           g.awaySince, g.missingSince, g.lastSample, g.reacquireSince,
                           g.noHandSince);
}

// Feeds samples at t0, t0 + step, ... and returns the times at which the gate fired.
std::vector<double> feed(ProximityGate& gate, double t0, double step, int count,
                         std::optional<double> distance, std::optional<bool> visible = true) {
    std::vector<double> fired;
    for (int i = 0; i < count; ++i) {
        // Each time is computed from t0 rather than summed step by step, so rounding cannot drift
        // over long runs and tests can name exact times such as 102.5.
        const double t = t0 + i * step;
        if (gate.update(distance, t, visible))
            fired.push_back(t);
    }
    return fired;
}

// A mouth gate that has just fired at 102.5 from samples every 0.25 s.
ProximityGate firedMouthGate() {
    ProximityGate gate;
    // Eleven samples cover 100.0 to 102.5: the candidate wait ends at 100.5 and starts the near
    // phase, and the 2.0 s hold fires on the last sample, which is also the last usable distance
    // that later waits count from.
    EXPECT_EQ(feed(gate, 100.0, 0.25, 11, 0.1), std::vector<double>{102.5});
    return gate;
}

TEST(ProximityGate, MouthGateFiresOnceAfterCandidatePhaseAndHold) {
    ProximityGate gate;
    struct Step {
        double t;
        int phase;
        bool fires;
    };
    // Traced at 0.25 s spacing: the candidate phase starts at 100.0; 100.5 is the first sample at
    // least 0.35 s later, so the near phase starts there; 102.5 is 100.5 plus the 2.0 s hold and
    // fires; later samples stay in phase 3 without firing again, even at 110.0.
    const Step steps[] = {{100.0, 1, false},  {100.25, 1, false}, {100.5, 2, false},
                          {102.25, 2, false}, {102.5, 3, true},   {102.75, 3, false},
                          {110.0, 3, false}};
    for (const Step& step : steps) {
        // Fill the spacing so that no gap rule interferes.
        while (gate.lastSample && *gate.lastSample + 0.25 < step.t) {
            // Filler samples must not fire, so any firing is pinned to one of the listed times.
            ASSERT_FALSE(gate.update(0.1, *gate.lastSample + 0.25, true));
        }
        EXPECT_EQ(gate.update(0.1, step.t, true), step.fires) << step.t;
        EXPECT_EQ(gate.phase(), step.phase) << step.t;
    }
    // The near phase is dated from the sample that completed the candidate wait, not from the
    // first close sample.
    EXPECT_EQ(gate.nearSince, 100.5);
    EXPECT_EQ(gate.reacquireSince, std::nullopt);
    EXPECT_TRUE(gate.active);
    EXPECT_TRUE(gate.episode);
}

TEST(ProximityGate, SmoothingStartsAtBandSampleAndDelaysCandidate) {
    ProximityGate gate;
    // 0.4 is beyond the 0.3 radius but inside the release band of 0.3 × 1.35 = 0.405, so it seeds
    // smoothing without starting a candidate phase.
    gate.update(0.4, 100.0, true);
    EXPECT_EQ(gate.smoothedDistance, 0.4);
    EXPECT_EQ(gate.phase(), 0);

    gate.update(0.1, 100.1, true);
    // The expected values match moving a fifth of the way toward each new sample: 0.4 + 0.2 × (0.1
    // − 0.4) = 0.34, still above 0.3, so no candidate phase yet.
    EXPECT_DOUBLE_EQ(*gate.smoothedDistance, 0.34);
    EXPECT_EQ(gate.candidateSince, std::nullopt);

    gate.update(0.1, 100.2, true);
    // 0.34 + 0.2 × (0.1 − 0.34) = 0.292 falls below the radius, so the candidate phase starts at
    // this third sample.
    EXPECT_DOUBLE_EQ(*gate.smoothedDistance, 0.292);
    EXPECT_EQ(gate.candidateSince, 100.2);
}

TEST(ProximityGate, SampleBeyondReleaseBandDoesNotSeedSmoothing) {
    ProximityGate gate;
    // 0.5 lies beyond the 0.405 release band, so it starts the away timer but leaves smoothing
    // unseeded.
    gate.update(0.5, 100.0, true);
    EXPECT_EQ(gate.smoothedDistance, std::nullopt);
    EXPECT_EQ(gate.awaySince, 100.0);
}

TEST(ProximityGate, GapsForgetAwayTimer) {
    ProximityGate idle;
    idle.update(0.5, 100.0, true);
    // A 0.6 s gap restarts the away timer at the later sample, while the 0.5 s gap below in the
    // episode keeps it at 102.75.
    idle.update(0.5, 100.6, true);
    EXPECT_EQ(idle.awaySince, 100.6);

    ProximityGate inEpisode = firedMouthGate();
    inEpisode.update(0.5, 102.75, true);
    inEpisode.update(0.5, 103.25, true);
    EXPECT_EQ(inEpisode.awaySince, 102.75);
    inEpisode.update(0.5, 104.5, true);  // a gap over a second
    EXPECT_EQ(inEpisode.awaySince, 104.5);
    // The long gap only restarts the away timer; it does not end the episode.
    EXPECT_TRUE(inEpisode.episode);
}

TEST(ProximityGate, IgnoresSamplesWhoseTimeIsNotFiniteOrDoesNotAdvance) {
    // 100.25 repeats the last time and 100.0 goes back in time; for these and the non-finite times
    // the update must return false and leave every compared field as it was, even though a far
    // sample with the hand gone would otherwise change state.
    for (double now : {100.25, 100.0, kNaN, kInf, -kInf}) {
        ProximityGate gate;
        gate.update(0.1, 100.0, true);
        gate.update(0.1, 100.25, true);
        const auto before = fields(gate);
        EXPECT_FALSE(gate.update(0.5, now, false)) << now;
        EXPECT_EQ(fields(gate), before) << now;
    }
}

TEST(ProximityGate, UnusableDistanceActsLikeNoDistance) {
    for (double bad : {-1.0, kNaN, kInf}) {
        for (std::optional<bool> visible :
             {std::optional<bool>{true}, std::optional<bool>{}, std::optional<bool>{false}}) {
            // Once in the near phase and once in an active episode.
            ProximityGate nearWith, nearWithout;
            // Three samples 0.25 s apart reach the near phase at 100.5, and the bad value then
            // arrives one sample later.
            feed(nearWith, 100.0, 0.25, 3, 0.1);
            feed(nearWithout, 100.0, 0.25, 3, 0.1);
            // Both the return value and the resulting state must match, for each of the three
            // visibility values.
            EXPECT_EQ(nearWith.update(bad, 100.75, visible),
                      nearWithout.update(std::nullopt, 100.75, visible));
            EXPECT_EQ(fields(nearWith), fields(nearWithout)) << bad;

            ProximityGate activeWith = firedMouthGate(), activeWithout = firedMouthGate();
            activeWith.update(bad, 102.75, visible);
            activeWithout.update(std::nullopt, 102.75, visible);
            EXPECT_EQ(fields(activeWith), fields(activeWithout)) << bad;
        }
    }
}

// In the near phase the mouth gate tolerates short interruptions; the face gate (continuous
// approach) starts over after each.
TEST(ProximityGate, NearPhaseSurvivesInterruptionsOnlyWithoutContinuousApproach) {
    struct Interruption {
        const char* name;
        std::optional<double> distance;
        double gap;
    };
    const Interruption interruptions[] = {
        {"sample in the band", 0.35, kFrame},
        {"gap of half a second", 0.1, 0.5},
        {"visible hand without distance", std::nullopt, kFrame},
    };
    for (const Interruption& interruption : interruptions) {
        for (bool continuous : {false, true}) {
            // Seven frames span 0.4 s, enough to pass the 0.35 s candidate wait and reach the near
            // phase.
            ProximityGate gate(0.3, 2.0, continuous);
            feed(gate, 100.0, kFrame, 7, 0.1);
            ASSERT_EQ(gate.phase(), 2);
            const double near = *gate.nearSince;

            // The three interruptions are a sample between the radius and the release band, a 0.5
            // s gap that stays under the 0.55 s gap limit, and a visible hand with no distance.
            gate.update(interruption.distance, *gate.lastSample + interruption.gap, true);
            if (continuous) {
                EXPECT_EQ(gate.nearSince, std::nullopt) << interruption.name;
            } else {
                EXPECT_EQ(gate.nearSince, near) << interruption.name;
            }
        }
    }
}

TEST(ProximityGate, CandidatePhaseRestartsAtEveryNonQualifyingSample) {
    ProximityGate gate;
    feed(gate, 100.0, kFrame, 3, 0.1);
    // A sample above the radius drops the gate to phase 0, so the next close sample starts a new
    // candidate phase at its own time.
    gate.update(0.35, 100.0 + 3 * kFrame, true);
    EXPECT_EQ(gate.phase(), 0);
    gate.update(0.1, 100.0 + 4 * kFrame, true);
    EXPECT_EQ(gate.candidateSince, 100.0 + 4 * kFrame);
}

TEST(ProximityGate, FaceGateNeedsDenseSamples) {
    // A distance of 0.01 is well inside the radius, yet 40 samples 0.25 s apart, 10 s in all,
    // never fire.
    ProximityGate sparse = gate(DetectionMode::face, 0.3, std::nullopt, 0.0);
    EXPECT_TRUE(feed(sparse, 100.0, 0.25, 40, 0.01).empty());
    EXPECT_LE(sparse.phase(), 1);

    ProximityGate dense = gate(DetectionMode::face, 0.3, std::nullopt, 0.0);
    // The same 10 s at frame spacing fires exactly once and leaves the gate in the active phase.
    EXPECT_EQ(feed(dense, 100.0, kFrame, 150, 0.01).size(), 1u);
    EXPECT_EQ(dense.phase(), 3);
}

TEST(ProximityGate, LongLossCountsFromLastUsableDistanceAndRegainDoesNotFireAgain) {
    ProximityGate gate = firedMouthGate();

    // A visible hand without a distance during an episode makes the gate uncertain.
    gate.update(std::nullopt, 102.75, true);
    EXPECT_EQ(gate.phase(), 4);
    // At 110.25 the loss is 7.75 s old, counted from 102.5, the last usable distance, so the gate
    // is still uncertain.
    EXPECT_TRUE(feed(gate, 103.0, 0.25, 30, std::nullopt, std::nullopt).empty());
    EXPECT_EQ(gate.lastSample, 110.25);
    EXPECT_EQ(gate.phase(), 4);
    gate.update(std::nullopt, 110.5, true);  // 8 s after the last distance at 102.5
    EXPECT_EQ(gate.phase(), 5);
    EXPECT_TRUE(gate.episode);

    // Samples too far apart restart the regain wait.
    EXPECT_TRUE(feed(gate, 111.0, 0.6, 5, 0.1).empty());
    EXPECT_EQ(gate.phase(), 5);

    // Ten frames from 114.0 keep the regain wait running; the eleventh, at about 114.67, returns
    // the gate to the active phase without firing, because the episode stayed open.
    EXPECT_TRUE(feed(gate, 114.0, kFrame, 10, 0.1).empty());
    EXPECT_EQ(gate.phase(), 5);
    EXPECT_FALSE(gate.update(0.1, 114.0 + 10 * kFrame, true));
    EXPECT_EQ(gate.phase(), 3);
}

TEST(ProximityGate, GapOverASecondInEpisodeDatesLossFromSampleBeforeGap) {
    ProximityGate gate = firedMouthGate();
    // After a hidden-hand sample comes a 1.25 s gap, and the loss is dated from 102.75, the sample
    // before the gap, not from 104.0.
    gate.update(std::nullopt, 102.75, false);
    gate.update(std::nullopt, 104.0, true);
    EXPECT_EQ(gate.missingSince, 102.75);
    EXPECT_EQ(gate.phase(), 4);
}

TEST(ProximityGate, HandReportedGoneEndsEpisodeAfterWait) {
    ProximityGate gate = firedMouthGate();
    // Unknown visibility without a distance also makes the gate uncertain.
    gate.update(std::nullopt, 102.75, std::nullopt);
    ASSERT_EQ(gate.phase(), 4);

    // A hand reported gone returns the gate to phase 3 while a wait from 103.0 runs; 103.5 is 0.5
    // s in and keeps the episode, 103.75 is 0.75 s in and ends it.
    gate.update(std::nullopt, 103.0, false);
    EXPECT_EQ(gate.phase(), 3);
    gate.update(std::nullopt, 103.25, false);
    gate.update(std::nullopt, 103.5, false);
    EXPECT_EQ(gate.phase(), 3);
    gate.update(std::nullopt, 103.75, false);
    EXPECT_EQ(gate.phase(), 0);
    EXPECT_FALSE(gate.episode);
    EXPECT_EQ(gate.missingSince, std::nullopt);
}

TEST(ProximityGate, HandBeyondReleaseBandEndsEpisodeAfterWait) {
    ProximityGate gate = firedMouthGate();
    // Away since 102.75; the sample at 103.5 is 0.75 s later, past the 0.65 s away wait, and
    // awaySince keeps the first far sample's time.
    feed(gate, 102.75, 0.25, 3, 0.5);
    EXPECT_EQ(gate.phase(), 3);
    gate.update(0.5, 103.5, true);
    EXPECT_EQ(gate.phase(), 0);
    EXPECT_FALSE(gate.episode);
    EXPECT_EQ(gate.awaySince, 102.75);

    // Between the radius and the band nothing starts and nothing ends.
    ProximityGate inBand = firedMouthGate();
    // 0.35 lies between the 0.3 radius and the 0.405 release band.
    feed(inBand, 102.75, 0.25, 10, 0.35);
    EXPECT_EQ(inBand.phase(), 3);
}

TEST(ProximityGate, NewEpisodeFiresAgainAfterRelease) {
    ProximityGate gate = firedMouthGate();
    feed(gate, 102.75, 0.25, 4, 0.5);
    ASSERT_FALSE(gate.episode);
    // After the release at 103.5, a new run from 103.75 repeats the first run's 2.5 s timing and
    // fires at 106.25.
    EXPECT_EQ(feed(gate, 103.75, 0.25, 11, 0.1), std::vector<double>{106.25});
}

// Waits end at exactly their length and gaps count only beyond theirs. Each comparison falls on
// times 0 and the wait itself, where the difference is exact.
TEST(ProximityGate, WaitsAreInclusiveAndGapsStrict) {
    // An episode that fired before time 0, with its last sample at -0.25.
    const auto firedBeforeZero = [] {
        ProximityGate gate;
        // Twelve samples run from -3.0 to -0.25 and fire at -0.5, which is -3.0 + 2.5; because the
        // last sample is at -0.25, a sample at 0 keeps the 0.25 s spacing.
        EXPECT_EQ(feed(gate, -3.0, 0.25, 12, 0.1), std::vector<double>{-0.5});
        return gate;
    };
    // A mouth gate whose near phase began at 0.
    const auto nearAtZero = [] {
        ProximityGate gate;
        // Samples at -0.5, -0.25 and 0.0 start the candidate phase at -0.5, and 0.5 s ≥ 0.35
        // starts the near phase at 0.
        feed(gate, -0.5, 0.25, 3, 0.1);
        EXPECT_EQ(gate.nearSince, 0.0);
        return gate;
    };
    struct Case {
        const char* name;
        std::function<ProximityGate()> run;
        int phase;
    };
    const Case cases[] = {
        {"candidate phase of 0.35 s",
         [] {
             ProximityGate gate;
             gate.update(0.1, 0.0, true);
             // Exactly 0.35 s after the candidate phase started, so reaching the near phase shows
             // that the wait is inclusive.
             gate.update(0.1, 0.35, true);
             return gate;
         },
         2},
        {"away for 0.65 s",
         [&] {
             ProximityGate gate = firedBeforeZero();
             feed(gate, 0.0, 0.25, 3, 0.5);
             // Away since 0.0, so 0.65 ends the episode at exactly the wait.
             gate.update(0.5, 0.65, true);
             return gate;
         },
         0},
        {"hand gone for 0.55 s",
         [&] {
             ProximityGate gate = firedBeforeZero();
             gate.update(std::nullopt, 0.0, false);
             // Gone since 0.0; 0.55 ends the episode, and a 0.55 s gap is not yet beyond the gap
             // limit.
             gate.update(std::nullopt, 0.55, false);
             return gate;
         },
         0},
        {"episode held at the release band",
         [&] {
             ProximityGate gate = firedBeforeZero();
             for (double t : {0.0, 0.25, 0.5, 0.65})
                 gate.update(0.3 * 1.35, t, true);
             return gate;
         },
         0},
        {"episode held just inside the release band",
         [&] {
             ProximityGate gate = firedBeforeZero();
             for (double t : {0.0, 0.25, 0.5, 0.65}) {
                 // The next representable value below the band counts as inside it and holds the
                 // episode.
                 gate.update(std::nextafter(0.3 * 1.35, 0.0), t, true);
             }
             return gate;
         },
         3},
        {"visible hand without distance for over 0.55 s",
         [&] {
             ProximityGate gate = nearAtZero();
             // Samples from 0.1 to 0.6 have no distance, so 0.6 is more than 0.55 s into the near
             // phase without one, and the gate falls to phase 0.
             feed(gate, 0.1, 0.1, 6, std::nullopt, true);
             return gate;
         },
         0},
        {"hand reported gone briefly, distance back after over 0.55 s",
         [&] {
             ProximityGate gate = nearAtZero();
             feed(gate, 0.1, 0.1, 6, std::nullopt, false);
             // The close distance returns only after the near phase has lapsed, so it starts a new
             // candidate phase instead of resuming.
             gate.update(0.1, 0.62, true);
             return gate;
         },
         1},
        {"gap of 0.55 s keeps the near phase",
         [&] {
             ProximityGate gate = nearAtZero();
             // A gap of exactly 0.55 s from the sample at 0 is not beyond the limit.
             gate.update(0.1, 0.55, true);
             return gate;
         },
         2},
        {"gap beyond 0.55 s ends the near phase",
         [&] {
             ProximityGate gate = nearAtZero();
             // The smallest time beyond 0.55 is a gap, so the near phase ends and the close sample
             // starts a new candidate phase.
             gate.update(0.1, std::nextafter(0.55, 1.0), true);
             return gate;
         },
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run().phase(), c.phase) << c.name;
    }
}

TEST(ProximityGate, ResetKeepsOnlyParameters) {
    ProximityGate gate = firedMouthGate();
    gate.radius = 0.2;
    // After a radius change and reset, the gate must equal a freshly built one with radius 0.2,
    // hold 2.0 and no continuous approach: parameters survive, including the changed one, and all
    // state is cleared.
    gate.reset();
    EXPECT_EQ(fields(gate), fields(ProximityGate(0.2, 2.0, false)));
}

}  // namespace
}  // namespace morvi
