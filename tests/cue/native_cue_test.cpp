/*
 * Drives NativeCue on a fake clock through a pumped UI queue and a recording surface, checking the
 * events it reports and the surface calls it makes. Each event carries a code, the cue's revision
 * and a figure in milliseconds. In the cases here, codes 1 and 2 follow a show, 2 carrying the
 * total length; 3 ends a cue by its frames or a cancel and 7 by the safety timer, each followed by
 * 4; 6 marks a cue refused for want of a screen, and 5 follows a show that replaces or refuses
 * over a cue on screen. Time moves only through ui.advance, so each end is tested a millisecond
 * either side of its due time.
 */
#include "cue/native_cue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "recording_cue_surface.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "support/engine_events.h"

namespace morvi {
namespace {

using ::testing::ElementsAre;

using test::Event;

// The recording list is shared by every test, so the fixture clears it before each one.
std::vector<Event>& gEvents = test::recordedEvents();
constexpr auto record = test::recordEvent;

constexpr int kColorWash = 5;
// NaN stands for no blur radius in the recipe.
constexpr double kNoBlur = std::numeric_limits<double>::quiet_NaN();

class NativeCueTest : public ::testing::Test {
  protected:
    NativeCueTest() {
        gEvents.clear();
        // Set before any show so that no event of a test is dropped.
        cue->setCallback(record);
    }

    // Shown from outside the UI queue, so the request is posted and runs on the next pump.
    void show(std::uint64_t revision, double fadeInMs = 650, double holdMs = 1000,
              double fadeOutMs = 650) {
        cue->show(kColorWash, 3, kNoBlur, fadeInMs, holdMs, fadeOutMs, revision);
        // Without this pump no event would be recorded yet, and the checks right after show rely
        // on events 1 and 2 being there.
        ui.runPending();
    }

    // Members are built in declaration order: the queue needs the clock, the surface both, and the
    // cue all three.
    FakeClock clock;
    PumpedQueue ui{clock};
    RecordingCueSurface surface{ui, clock};
    // Read through the lambda when a cue is shown, so a test may set it after the fixture is built
    // and before show.
    bool reduceMotion = false;
    std::shared_ptr<NativeCue> cue =
        NativeCue::create(ui, clock, surface, [this] { return reduceMotion; });
};

// Durations are sums of seconds scaled to milliseconds, so b is compared closely, not exactly.
MATCHER_P3(EventIs, code, revision, b, "") {
    return arg.code == code && arg.a == revision && std::abs(arg.b - b) < 1e-6;
}

// totalMs is the clamped timeline in milliseconds: 1500/1000/1500 with reduce motion gives 150 +
// 1000 + 150 = 1300, and 0/0/0 gives the two 50 ms fade floors, 100.
struct FullCueCase {
    double fadeInMs;
    double holdMs;
    double fadeOutMs;
    bool reduceMotion;
    double totalMs;

    // Lets gtest print a case as its three phases in failure messages.
    friend void PrintTo(const FullCueCase& c, std::ostream* os) {
        *os << c.fadeInMs << "/" << c.holdMs << "/" << c.fadeOutMs << " ms"
            << (c.reduceMotion ? ", reduce motion" : "");
    }
};

class FullCue : public NativeCueTest, public ::testing::WithParamInterface<FullCueCase> {};

TEST_P(FullCue, ReportsEachStageAtItsTime) {
    const FullCueCase c = GetParam();
    reduceMotion = c.reduceMotion;
    show(7, c.fadeInMs, c.holdMs, c.fadeOutMs);
    EXPECT_THAT(gEvents, ElementsAre(EventIs(1, 7, 0), EventIs(2, 7, c.totalMs)));
    EXPECT_TRUE(surface.isVisible());
    EXPECT_EQ(surface.shownOn(), (CueScreen{0, 0, 1920, 1080}));
    EXPECT_EQ(surface.scene()->recipe().style, CueRecipe::Style::colorWash);
    // Every cue starts its fade from rest.
    EXPECT_EQ(surface.level(), 0.0);

    ui.advance(c.totalMs / 1000 - 0.001);
    EXPECT_EQ(gEvents.size(), 2u);
    // Crossing the total by two milliseconds ends the cue by its frames: code 3 with the total,
    // then 4.
    ui.advance(0.002);
    ASSERT_EQ(gEvents.size(), 4u);
    EXPECT_THAT(gEvents[2], EventIs(3, 7, c.totalMs));
    EXPECT_THAT(gEvents[3], EventIs(4, 7, 0));
    EXPECT_FALSE(surface.isVisible());

    // Neither the safety timer nor the finished animations add anything later.
    ui.advance(10);
    EXPECT_EQ(gEvents.size(), 4u);
    EXPECT_EQ(surface.calls(), (std::vector<std::string>{"show", "hide"}));
}

INSTANTIATE_TEST_SUITE_P(Timings, FullCue,
                         ::testing::Values(FullCueCase{650, 1000, 650, false, 2300},
                                           FullCueCase{1500, 1000, 1500, true, 1300},
                                           FullCueCase{0, 0, 0, false, 100},
                                           // A huge but finite hold still ends, a minute on.
                                           FullCueCase{650, 1e308, 650, false, 61300}));

TEST_F(NativeCueTest, CancelWhileShowingEndsTheCueAtOnce) {
    show(3);
    ui.advance(1.0);
    // Cancel is posted from outside the UI queue like show, so it takes effect at the pump; its
    // code 3 carries the 1000 ms elapsed.
    cue->cancel();
    ui.runPending();
    ASSERT_EQ(gEvents.size(), 4u);
    EXPECT_THAT(gEvents[2], EventIs(3, 3, 1000));
    EXPECT_THAT(gEvents[3], EventIs(4, 3, 0));
    EXPECT_FALSE(surface.isVisible());

    ui.advance(10);
    EXPECT_EQ(gEvents.size(), 4u);
}

TEST_F(NativeCueTest, CancelWhileHiddenDoesNothing) {
    // Before any cue and again after one has ended (5 s is past its 2.3 s), cancel reports nothing
    // and adds no surface call.
    cue->cancel();
    ui.runPending();
    show(3);
    ui.advance(5);
    gEvents.clear();

    cue->cancel();
    ui.runPending();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(surface.calls(), (std::vector<std::string>{"show", "hide"}));
}

TEST_F(NativeCueTest, ReplacingCueStartsFromTheLevelReachedAndKeepsThePanelUp) {
    show(1);
    // 0.3 s into a 0.65 s fade-in the level lies strictly between 0 and 1.
    ui.advance(0.3);
    const double reached = surface.level();
    ASSERT_GT(reached, 0.0);
    ASSERT_LT(reached, 1.0);

    show(2);
    EXPECT_THAT(gEvents, ElementsAre(EventIs(1, 1, 0), EventIs(2, 1, 2300), EventIs(1, 2, 0),
                                     EventIs(2, 2, 2300), EventIs(5, 2, 0)));
    EXPECT_EQ(surface.calls(), (std::vector<std::string>{"show", "show"}));
    EXPECT_DOUBLE_EQ(surface.level(), reached);

    // The first cue's timers are gone; only the second one ends, at its own time.
    ui.advance(2.3);
    ASSERT_EQ(gEvents.size(), 7u);
    EXPECT_THAT(gEvents[5], EventIs(3, 2, 2300));
    EXPECT_THAT(gEvents[6], EventIs(4, 2, 0));
    ui.advance(10);
    EXPECT_EQ(gEvents.size(), 7u);
    EXPECT_EQ(surface.calls(), (std::vector<std::string>{"show", "show", "hide"}));
}

TEST_F(NativeCueTest, NewCueAfterAnEndedOneStartsFromRest) {
    show(1);
    ui.advance(1.0);
    cue->cancel();
    ui.runPending();
    show(2);
    // A cancelled cue leaves no level behind for the next.
    EXPECT_EQ(surface.level(), 0.0);
}

TEST_F(NativeCueTest, SafetyTimerEndsACueWhoseFramesNeverReachTheEnd) {
    surface.framesStall = true;
    show(4);
    ui.advance(2.3);
    EXPECT_EQ(gEvents.size(), 2u);
    EXPECT_TRUE(surface.isVisible());

    ui.advance(0.5);
    ASSERT_EQ(gEvents.size(), 4u);
    // With stalled frames the safety timer ends the cue half a second past the 2.3 s timeline, at
    // 2800 ms, as code 7.
    EXPECT_THAT(gEvents[2], EventIs(7, 4, 2800));
    EXPECT_THAT(gEvents[3], EventIs(4, 4, 0));
    EXPECT_FALSE(surface.isVisible());
    ui.advance(10);
    EXPECT_EQ(gEvents.size(), 4u);
}

// A surface holding a cue at level 0 (for its picture of the screen) runs the whole course after
// the hold: the safety timer counts the hold, never cutting the fade-out short of its end.
TEST_F(NativeCueTest, TheSafetyTimerCountsTheSurfacesHold) {
    // The end falls at the timeline plus the surface's hold, plus half a second when frames stall:
    // 2.3 + 1.0 = 3.3, 3.3 + 0.5 = 3.8, and 2.3 + 0.2 + 0.5 = 3.0.
    const struct {
        double hold;
        bool framesStall;
        int end;        // the event that ends the cue
        double endsAt;  // seconds after its start
    } cases[] = {
        {1.0, false, 3, 3.3},  // by its frames, once the fade-out has run out
        {1.0, true, 7, 3.8},   // by the safety timer, half a second after that
        {0.2, true, 7, 3.0},
    };
    // The fixture is not rebuilt between cases, so each gets a new revision and a cleared event
    // list.
    std::uint64_t revision = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "held " << c.hold << " s, frames stall " << c.framesStall);
        surface.holdFor = c.hold;
        surface.framesStall = c.framesStall;
        gEvents.clear();
        show(++revision);
        // Where the timeline alone, 2.3 s, would have had it ended by the safety timer.
        ui.advance(2.8);
        EXPECT_EQ(gEvents.size(), 2u);
        if (!c.framesStall) {
            // A level above zero at 2.8 s shows the fade-out still running.
            EXPECT_GT(surface.level(), 0.0) << "the fade-out is cut";
        }
        ui.advance(c.endsAt - 2.8 - 0.001);
        EXPECT_EQ(gEvents.size(), 2u);
        EXPECT_TRUE(surface.isVisible());
        ui.advance(0.002);
        ASSERT_EQ(gEvents.size(), 4u);
        EXPECT_THAT(gEvents[2], EventIs(c.end, revision, c.endsAt * 1000));
        EXPECT_THAT(gEvents[3], EventIs(4, revision, 0));
        ui.advance(10);
        EXPECT_EQ(gEvents.size(), 4u);
    }
}

TEST_F(NativeCueTest, WithoutAScreenNothingIsShown) {
    surface.screen.reset();
    show(5);
    // With no screen only code 6 is reported, the surface is never called and nothing follows.
    EXPECT_THAT(gEvents, ElementsAre(EventIs(6, 5, 0)));
    EXPECT_TRUE(surface.calls().empty());
    ui.advance(10);
    EXPECT_EQ(gEvents.size(), 1u);
}

TEST_F(NativeCueTest, RefusedCueTakesDownTheOneOnScreen) {
    show(1);
    ui.advance(0.5);
    surface.screen.reset();
    show(2);
    // The refused cue gets no events 1 and 2; the one on screen is hidden instead of ending with 3
    // and 4.
    EXPECT_THAT(gEvents, ElementsAre(EventIs(1, 1, 0), EventIs(2, 1, 2300), EventIs(6, 2, 0),
                                     EventIs(5, 2, 0)));
    EXPECT_FALSE(surface.isVisible());
    ui.advance(10);
    EXPECT_EQ(gEvents.size(), 4u);
    EXPECT_EQ(surface.calls(), (std::vector<std::string>{"show", "hide"}));
}

TEST_F(NativeCueTest, CallsOnTheUiThreadRunAtOnce) {
    // Run on the UI queue, show and cancel act at once and need no pump.
    ui.sync([this] { cue->show(kColorWash, 3, kNoBlur, 650, 1000, 650, 9); });
    EXPECT_EQ(gEvents.size(), 2u);
    ui.sync([this] { cue->cancel(); });
    EXPECT_EQ(gEvents.size(), 4u);
}

TEST_F(NativeCueTest, EventsWithoutACallbackAreDropped) {
    // With no callback the cue still runs its course and hides; only its events are lost.
    cue->setCallback(nullptr);
    show(1);
    ui.advance(5);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(surface.isVisible());
}

}  // namespace
}  // namespace morvi
