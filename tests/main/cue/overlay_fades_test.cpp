/*
 * Follows the overlay page's level fades and window alpha through ready, first frame, complete,
 * the safety hide and cancels, on the fixture's virtual time. Each test reads three outputs:
 * hint-level events per revision, the overlay window's visible and alpha, and the cue log, whose
 * lines it rebuilds with rev(). Fade steps come 16 ms apart, so tests move time with run_until to
 * just before a deadline and then exactly to it. time->wake_next is used alone where a step must
 * be left queued for the UI thread.
 */
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "cue/log_numbers.h"
#include "main/cue/cue_fixture.h"

namespace morvi::cue::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Log lines read "rev=<n> <message>", as the cue log records them.
std::string rev(std::uint64_t revision, const std::string& message) {
    return "rev=" + std::to_string(revision) + " " + message;
}

// True when each level is strictly above the one before and the last is exactly 1; an empty list
// is false, and a lone 1.0 is true.
bool rising_to_one(const std::vector<double>& levels) {
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (!(levels[i] > levels[i - 1])) {
            return false;
        }
    }
    return !levels.empty() && levels.back() == 1.0;
}

class OverlayFades : public CueFixture {
  protected:
    // A web cue whose page has answered ready and drawn its first frame, faded in completely;
    // the log starts empty.
    std::uint64_t shown_cue() {
        enable_web_cues();
        const std::uint64_t revision = show_web_cue();
        EXPECT_TRUE(cues->ready_visual_hint(revision, false).ok());
        EXPECT_EQ(trace_visual_hint(*cues, revision, "painted").text(), "null");
        // The fade-in lasts 800 ms from the ready, so the level is 1 by the time the helper clears
        // the log and returns.
        run_until(now_ms() + 800);
        log->clear();
        return revision;
    }
};

TEST_F(OverlayFades, ReadyShowsTheHiddenWindowAndFadesTheLevelInOverItsFadeIn) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    log->clear();

    EXPECT_EQ(ready_visual_hint(*cues, n, false).text(), "null");
    settle();
    EXPECT_TRUE(overlay().visible);
    EXPECT_EQ(overlay().alpha, 0.0) << "transparent until the page has drawn the cue";
    EXPECT_THAT(levels(n), ElementsAre(0.0)) << "a hidden window starts from level 0";

    // Time alone never makes the window opaque: alpha stays 0 until the page reports painted, and
    // that trace is what sets it to 1.
    run_until(100);
    EXPECT_EQ(overlay().alpha, 0.0);
    EXPECT_EQ(trace_visual_hint(*cues, n, "painted").text(), "null");
    settle();
    EXPECT_EQ(overlay().alpha, 1.0);

    run_until(800);
    const std::vector<double> sent = levels(n);
    // One 0 from the hidden window's zero-ms fade, then 800 / 16 = 50 steps ending on 1, for 51
    // levels in all.
    ASSERT_EQ(sent.size(), 51u);
    EXPECT_EQ(sent.front(), 0.0);
    EXPECT_TRUE(rising_to_one({sent.begin() + 1, sent.end()}));
    // A level of 1 is kept as 1000 thousandths.
    EXPECT_EQ(state.level_milli, 1000);
    EXPECT_THAT(lines(), ElementsAre(rev(n, "fade in start 0.000->0.000 ms=0 curve=inhale"),
                                     rev(n, "alpha 0.000 until drawn"),
                                     rev(n, "ready window=shown was_visible=false fade_in_ms=800"),
                                     rev(n, "fade in start 0.000->1.000 ms=800 curve=inhale"),
                                     rev(n, "renderer painted"), rev(n, "alpha 1.000 drawn"),
                                     rev(n, "safety from first frame after_ms=3600"),
                                     rev(n, "fade in end level=1.000 actual_ms=800")));
}

// A window shown again holds its page's last frame, an earlier cue's, until the page draws the
// new one: only the first frame of the cue it is shown for makes it visible. A cue that comes
// while the window is up and drawn keeps it visible.
TEST_F(OverlayFades, AWindowShownAgainStaysTransparentUntilItsPageHasDrawnTheCue) {
    enable_web_cues();
    const std::uint64_t first = show_web_cue();
    ASSERT_TRUE(cues->ready_visual_hint(first, false).ok());
    const std::uint64_t second = show_web_cue();
    ASSERT_TRUE(cues->ready_visual_hint(second, false).ok());
    settle();
    EXPECT_TRUE(overlay().visible);
    EXPECT_EQ(overlay().alpha, 0.0) << "a cue come before the first was drawn waits for its own";

    EXPECT_EQ(trace_visual_hint(*cues, first, "painted").text(), "null");
    settle();
    EXPECT_EQ(overlay().alpha, 0.0) << "a frame of the earlier cue shows nothing";
    EXPECT_EQ(trace_visual_hint(*cues, second, "painted").text(), "null");
    settle();
    EXPECT_EQ(overlay().alpha, 1.0);

    // This cue's ready finds the window visible and already drawn, so alpha stays 1 and the log
    // says so before the show.
    const std::uint64_t third = show_web_cue();
    ASSERT_TRUE(cues->ready_visual_hint(third, false).ok());
    settle();
    EXPECT_EQ(overlay().alpha, 1.0) << "a window up and drawn stays visible";
    EXPECT_THAT(lines(), Contains(rev(third, "alpha 1.000 before show")));
}

TEST_F(OverlayFades, ReducedMotionShortensTheFadeInTo150Ms) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();

    EXPECT_TRUE(cues->ready_visual_hint(n, true).ok());
    run_until(1000);

    const std::vector<double> sent = levels(n);
    // 150 ms at 16 ms a step needs 10 steps, which end at 160 ms: 11 levels with the initial 0,
    // and actual_ms=160 in the end line.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_TRUE(rising_to_one({sent.begin() + 1, sent.end()}));
    EXPECT_THAT(lines(), Contains(rev(n, "ready window=shown was_visible=false fade_in_ms=150")));
    EXPECT_THAT(lines(), Contains(rev(n, "fade in end level=1.000 actual_ms=160")));
}

TEST_F(OverlayFades, ReadyForAnOlderCueOrWithCuesOffIsStale) {
    enable_web_cues();
    const std::uint64_t old_cue = show_web_cue();
    const std::uint64_t newest = show_web_cue();
    const std::size_t sent = events().size();
    log->clear();

    // A ready for a revision older than the newest, and any ready while cues are off, logs stale,
    // sends nothing and leaves the window hidden.
    EXPECT_TRUE(cues->ready_visual_hint(old_cue, false).ok());
    state.cues_enabled = false;
    EXPECT_TRUE(cues->ready_visual_hint(newest, false).ok());
    settle();

    EXPECT_THAT(lines(), ElementsAre(rev(old_cue, "ready stale"), rev(newest, "ready stale")));
    EXPECT_EQ(events().size(), sent);
    EXPECT_FALSE(overlay().visible);
}

TEST_F(OverlayFades, ACueCompletesOnceAndOnlyWhileItIsTheNewest) {
    const std::uint64_t n = shown_cue();

    // Complete for n - 1 is stale. The first complete for n starts an 800 ms fade-out with the
    // hide 880 ms away, and the repeat is stale because completed_revision already holds n.
    cues->complete_visual_hint(n - 1, false);
    cues->complete_visual_hint(n, false);
    cues->complete_visual_hint(n, false);

    EXPECT_THAT(lines(), ElementsAre(rev(n - 1, "complete stale"),
                                     rev(n,
                                         "complete fade_out_ms=800 reduced=false "
                                         "hide_after_ms=880"),
                                     rev(n, "fade out start 1.000->0.000 ms=800 curve=exhale"),
                                     rev(n, "complete stale")));
    EXPECT_EQ(state.completed_revision, n);
}

TEST_F(OverlayFades, CompleteFadesOutGatesTheAlphaAndHidesAfterTheFadeOut) {
    const std::uint64_t n = shown_cue();
    const std::int64_t t = now_ms();

    cues->complete_visual_hint(n, false);
    // At 799 ms the window is fully opaque. At 800 the level is 0 and alpha drops to the 0.02
    // gate; the window stays visible until 880, then hides and sends hint-reset with the revision.
    run_until(t + 799);
    EXPECT_EQ(overlay().alpha, 1.0);
    run_until(t + 800);
    EXPECT_EQ(levels(n).back(), 0.0);
    EXPECT_EQ(overlay().alpha, 0.02);
    run_until(t + 879);
    EXPECT_TRUE(overlay().visible);

    run_until(t + 880);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(events().back(),
              (std::pair<std::string, std::string>{"morvi:hint-reset", std::to_string(n)}));
    EXPECT_THAT(lines(),
                ElementsAre(rev(n, "complete fade_out_ms=800 reduced=false hide_after_ms=880"),
                            rev(n, "fade out start 1.000->0.000 ms=800 curve=exhale"),
                            rev(n, "fade out end level=0.000 actual_ms=800"),
                            rev(n, "alpha 0.020 gate before hide"),
                            rev(n, "hide reason=complete after_ms=880")));
}

TEST_F(OverlayFades, APageThatNeverCompletesIsFadedOutAndHiddenByTheSafetyHide) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    EXPECT_TRUE(cues->ready_visual_hint(n, false).ok());
    EXPECT_EQ(trace_visual_hint(*cues, n, "painted").text(), "null");
    log->clear();

    // The safety hide at 3600 ms fades out over 150 ms, not the cue's 800. It hides 230 ms after
    // firing, at 3830, with the 0.02 gate in between.
    run_until(3600);
    EXPECT_THAT(lines(), Contains(rev(n, "fallback after_ms=3600")));
    EXPECT_THAT(lines(), Contains(rev(n, "fade out start 1.000->0.000 ms=150 curve=exhale")));
    run_until(3829);
    EXPECT_TRUE(overlay().visible);
    EXPECT_EQ(overlay().alpha, 0.02);
    EXPECT_EQ(levels(n).back(), 0.0);

    run_until(3830);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(events().back().first, "morvi:hint-reset");
    EXPECT_EQ(lines().back(), rev(n, "hide reason=fallback after_ms=230"));
}

// The page starts its hold only once it has drawn the cue's first frame; a page that drew late
// is given its whole cue from that frame before the safety hide steps in.
TEST_F(OverlayFades, APageThatDrawsLateHasTheSafetyHideFromItsFirstFrame) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    EXPECT_TRUE(cues->ready_visual_hint(n, false).ok());
    run_until(2000);
    log->clear();

    // Painted at 2000 ms restarts the safety hide from then. The first timer, due at 3600, logs
    // superseded, and the fallback fires at 2000 + 3600 = 5600 and hides at 5830.
    EXPECT_EQ(trace_visual_hint(*cues, n, "painted").text(), "null");
    EXPECT_THAT(lines(), ElementsAre(rev(n, "renderer painted"), rev(n, "alpha 1.000 drawn"),
                                     rev(n, "safety from first frame after_ms=3600")));
    run_until(5599);
    EXPECT_THAT(lines(), Contains(rev(n, "fallback superseded after_ms=3600")));
    EXPECT_THAT(lines(), Not(Contains(rev(n, "fallback after_ms=3600"))));
    EXPECT_TRUE(overlay().visible);
    EXPECT_EQ(levels(n).back(), 1.0);

    run_until(5600);
    EXPECT_THAT(lines(), Contains(rev(n, "fallback after_ms=3600")));
    run_until(5830);
    EXPECT_FALSE(overlay().visible);
}

// A page that has answered but whose first frame a busy machine delays past the safety hide's
// time is waited for: hidden then, its cue would never be seen. From its first frame it has its
// whole cue; a page that never draws is hidden after as long again.
TEST_F(OverlayFades, TheSafetyHideWaitsForTheFirstFrameOfAPageThatHasAnswered) {
    // A page drawn late hides at 5000 + 3600 + 230. One never drawn waits a second 3600 after the
    // first fallback, then 230 for its fade and hide.
    const struct {
        const char* name;
        std::int64_t painted_ms;  // 0: never
        std::int64_t hidden_ms;
    } cases[] = {
        {"drawn late", 5000, 5000 + 3600 + 230},
        {"never drawn", 0, 3600 + 3600 + 230},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enable_web_cues();
        const std::uint64_t n = show_web_cue();
        const std::int64_t t = now_ms();
        ASSERT_TRUE(cues->ready_visual_hint(n, false).ok());
        // At 3600 the fallback finds no first frame yet, so it logs that it waits and leaves the
        // window visible but transparent.
        run_until(t + 3600);
        EXPECT_THAT(lines(), Contains(rev(n, "fallback waits for the first frame after_ms=3600")));
        EXPECT_TRUE(overlay().visible);
        EXPECT_EQ(overlay().alpha, 0.0);
        if (c.painted_ms != 0) {
            run_until(t + c.painted_ms);
            EXPECT_EQ(trace_visual_hint(*cues, n, "painted").text(), "null");
            settle();
            EXPECT_EQ(overlay().alpha, 1.0);
        }
        run_until(t + c.hidden_ms - 1);
        EXPECT_TRUE(overlay().visible);
        run_until(t + c.hidden_ms);
        EXPECT_FALSE(overlay().visible);
    }
}

// Only the newest web cue that is still waiting for its page has a safety hide to start again.
TEST_F(OverlayFades, AFirstFrameOfNoCueWaitingForItsPageChangesNothing) {
    struct Case {
        const char* name;
        std::function<std::uint64_t()> cue;  // the revision the page reports
    };
    // Each case makes a revision whose painted report must not restart a safety hide: a held cue,
    // one superseded by a newer cue, one completed and one cancelled.
    const std::vector<Case> cases = {
        {"held",
         [this] {
             EXPECT_TRUE(cues->display_visual_hint("soft-focus", 2, true, 1000).ok());
             return state.revision.load();
         }},
        {"older",
         [this] {
             const std::uint64_t older = show_web_cue();
             show_web_cue();
             return older;
         }},
        {"completed",
         [this] {
             const std::uint64_t n = show_web_cue();
             cues->complete_visual_hint(n, false);
             return n;
         }},
        {"cancelled",
         [this] {
             show_web_cue();
             cues->cancel_visual_hint();
             return state.revision.load();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enable_web_cues();
        const std::uint64_t reported = c.cue();
        log->clear();
        EXPECT_EQ(trace_visual_hint(*cues, reported, "painted").text(), "null");
        EXPECT_THAT(lines(), Not(Contains(HasSubstr("safety from first frame"))));
    }
}

TEST_F(OverlayFades, ACompleteDuringTheFallbackHidesItselfAndSkipsTheFallbacksHide) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    EXPECT_TRUE(cues->ready_visual_hint(n, false).ok());
    EXPECT_EQ(trace_visual_hint(*cues, n, "painted").text(), "null");
    run_until(3700);
    log->clear();

    // Complete at 3700 runs its own fade and hide. The fallback's hide, due at 3830, sees
    // completed equal to n and is skipped, and the window hides at 3700 + 880 from the complete.
    cues->complete_visual_hint(n, false);
    run_until(3830);
    EXPECT_THAT(lines(),
                Contains(rev(n, "hide skipped reason=fallback current=" + std::to_string(n) +
                                    " completed=" + std::to_string(n))));
    EXPECT_TRUE(overlay().visible);
    run_until(3700 + 880);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(lines().back(), rev(n, "hide reason=complete after_ms=880"));
}

TEST_F(OverlayFades, ANewCueBeforeTheHideKeepsTheWindowUp) {
    const std::uint64_t n = shown_cue();
    const std::int64_t t = now_ms();
    cues->complete_visual_hint(n, false);
    run_until(t + 400);

    // A cue shown 400 ms into the fade-out supersedes that fade. At 880 the complete's hide finds
    // the current revision is next and skips, so the window stays up.
    const std::uint64_t next = show_web_cue();
    EXPECT_TRUE(cues->ready_visual_hint(next, false).ok());
    run_until(t + 880);

    EXPECT_TRUE(overlay().visible);
    EXPECT_THAT(lines(),
                Contains(rev(n, "hide skipped reason=complete current=" + std::to_string(next) +
                                    " completed=" + std::to_string(n))));
    EXPECT_THAT(lines(), Contains(rev(n, "fade out superseded")));
}

TEST_F(OverlayFades, ANewFadeStopsTheRunningOneAndStartsFromItsLastLevel) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    EXPECT_TRUE(cues->ready_visual_hint(n, false).ok());
    run_until(400);
    const double reached = levels(n).back();
    const std::size_t sent = levels(n).size();
    log->clear();

    // Fade out from the level reached at 400 ms. By 416 the new fade has sent one step, while the
    // fade-in logs superseded and adds none.
    cues->fade_overlay_level(n, "out", 800, true, 0.0);
    run_until(416);

    EXPECT_THAT(lines(), ElementsAre(rev(n, "fade out start " + three_decimals(reached) +
                                                "->0.000 ms=800 curve=exhale"),
                                     rev(n, "fade in superseded")));
    // One step of the new fade, none of the old one.
    EXPECT_EQ(levels(n).size(), sent + 1);
    EXPECT_LT(levels(n).back(), reached);
}

TEST_F(OverlayFades, AZeroMsFadeSendsOneLevelAtOnceAndNoEndLine) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    log->clear();

    // A zero-ms fade stores the level at once, before settle. It sends one level, writes only its
    // start line and schedules no steps, as the unchanged levels 2000 ms later show.
    cues->fade_overlay_level(n, "in", 0, false, 1.0);
    EXPECT_EQ(state.level_milli, 1000);
    settle();

    EXPECT_THAT(levels(n), ElementsAre(1.0));
    EXPECT_THAT(lines(), ElementsAre(rev(n, "fade in start 0.000->1.000 ms=0 curve=inhale")));
    run_until(2000);
    EXPECT_THAT(levels(n), ElementsAre(1.0));
}

// The fade-out of cue n ends and asks the UI thread for the gate alpha; before that step runs,
// cue n + 1 is requested and shown. The late gate must not dim the new cue.
TEST_F(OverlayFades, TheGateOfAnOlderCueDoesNotDimTheNextCue) {
    const std::uint64_t n = shown_cue();
    const std::int64_t t = now_ms();
    cues->complete_visual_hint(n, false);
    run_until(t + 799);

    // Wake only the step due at 800 ms, leaving its gate request queued for the UI thread. The
    // next cue is shown and readied before settle runs that request.
    ASSERT_TRUE(time->wake_next(CueTime::Instant{} + milliseconds(t + 800)));
    ASSERT_TRUE(cues->display_visual_hint("soft-focus", 2, false, 1000).ok());
    const std::uint64_t next = state.revision;
    ASSERT_TRUE(cues->ready_visual_hint(next, false).ok());
    settle();

    // The late gate is dropped: alpha stays 1 and no gate line is logged, though the fade-out's
    // end line is.
    EXPECT_EQ(overlay().alpha, 1.0);
    EXPECT_THAT(lines(), Not(Contains(rev(n, "alpha 0.020 gate before hide"))));
    EXPECT_THAT(lines(), Contains(rev(n, "fade out end level=0.000 actual_ms=800")));
}

TEST_F(OverlayFades, HideAndResetReachThePageInTheOrderTheyWereMade) {
    const std::uint64_t n = shown_cue();
    cues->fade_overlay_level(n, "out", 800, true, 0.0);
    // The fade thread's step is queued for the UI thread when the hide runs there.
    ASSERT_TRUE(time->wake_next(CueTime::Instant{} + milliseconds(now_ms() + 16)));
    // The hide is issued while the level step is still queued, so its reset must reach the page
    // after that level.
    cues->hide_hint_overlay(n, "complete", 0);

    const auto sent = events();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2].first, "morvi:hint-level");
    EXPECT_EQ(sent.back().first, "morvi:hint-reset");
}

TEST_F(OverlayFades, WorkLeftForTheUiThreadDoesNothingOnceTheControllerIsGone) {
    enable_web_cues();
    const std::uint64_t n = show_web_cue();
    cues->fade_overlay_level(n, "in", 800, false, 1.0);
    ASSERT_TRUE(time->wake_next(CueTime::Instant{} + milliseconds(16)));
    const std::size_t sent = events().size();

    // A fade step is left queued, the controller is destroyed, and the queue is pumped: the task
    // must send nothing.
    cues.reset();
    host.pump();

    EXPECT_EQ(events().size(), sent);
}

}  // namespace
}  // namespace morvi::cue::test
