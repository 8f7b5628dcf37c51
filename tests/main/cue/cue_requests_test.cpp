/*
 * Exercises the cue commands on the fixture's fake host. Each test sends requests such as
 * show_visual_hint, alpha_hint_enabled, alpha_hint_renderer, alpha_hint_style or
 * trace_visual_hint, then checks what reached the recording panel, the overlay window's events,
 * the cue log and the shared HintWindowState. Native cues reach the engine panel during the call
 * itself, so those results are read straight away. Web cues go to the overlay page through the
 * host's queue, so those tests call settle() before reading events. Revisions advance with every
 * cue and every cancel, and safety-hide timing is driven with run_until on virtual time.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "main/cue/cue_fixture.h"

namespace morvi::cue::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the arguments a settings sample sends; std::nullopt leaves the animation out of the
// request.
CueArguments sample(std::string style, std::uint8_t intensity,
                    std::optional<BlurAnimation> animation = std::nullopt) {
    return CueArguments{std::move(style), intensity, animation};
}

using CueRequests = CueFixture;

// With cues off, the request still answers ok with the JSON text null. It takes no revision, shows
// nothing, sends nothing and logs nothing; only its animation is stored, which the fade-out of 600
// read back proves.
TEST_F(CueRequests, WithCuesOffASampleCueDoesNothingButStoresItsAnimation) {
    const fw::CommandResult answer =
        show_visual_hint(*cues, sample("soft-focus", 2, BlurAnimation{3.0, 500, 600}));

    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.text(), "null");
    EXPECT_EQ(state.revision, 0u);
    EXPECT_THAT(panel->shown(), IsEmpty());
    settle();
    EXPECT_THAT(events(), IsEmpty());
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_EQ(state.blur_animation.get().fadeOut, 600u);
}

// Enabling cues with the renderer as at start-up routes the cue to the engine panel at once,
// without settle(). The hold passed is the fixed preview hold of 1000 ms, and the revision, 1 for
// the first cue, arrives as a double.
TEST_F(CueRequests, NativeRendererShowsTheCueOnTheEnginePanelUnderTheNextRevision) {
    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());

    EXPECT_TRUE(
        show_visual_hint(*cues, sample("soft-focus", 2, BlurAnimation{3.0, 500, 600})).ok());

    ASSERT_EQ(panel->shown().size(), 1u);
    const RecordingCuePanel::Shown shown = panel->shown().front();
    EXPECT_EQ(shown.style, 1);
    EXPECT_EQ(shown.intensity, 2);
    EXPECT_EQ(shown.blur, 3.0);
    EXPECT_EQ(shown.fade_in_ms, 500.0);
    EXPECT_EQ(shown.hold_ms, 1000.0);
    EXPECT_EQ(shown.fade_out_ms, 600.0);
    EXPECT_EQ(shown.revision, 1.0);
    EXPECT_THAT(lines(), ElementsAre("rev=1 show renderer=native style=soft-focus intensity=2 "
                                     "hold_ms=1000 blur=3 fade_in=500 fade_out=600"));
    settle();
    EXPECT_THAT(events(), IsEmpty()) << "the overlay page is not involved";
}

// The show command refuses a style that differs only in letter case, with the controller's error
// text and no revision taken. alpha_hint_style, by contrast, hands the same name to its SetHint
// callback unchanged.
TEST_F(CueRequests, AStyleNameIsComparedExactly) {
    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());
    std::vector<std::pair<std::string, std::uint8_t>> stored;
    const SetHint set_hint = [&](const std::string& style, std::uint8_t intensity) {
        stored.emplace_back(style, intensity);
    };

    const fw::CommandResult refused = show_visual_hint(*cues, sample("Soft-Focus", 2));
    const fw::CommandResult kept = alpha_hint_style(*cues, sample("Soft-Focus", 2), set_hint);

    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.text(), "Unbekannte Hinweisvariante");
    EXPECT_EQ(state.revision, 0u);
    EXPECT_THAT(panel->shown(), IsEmpty());
    EXPECT_TRUE(kept.ok());
    EXPECT_THAT(stored, ElementsAre(std::pair<std::string, std::uint8_t>{"Soft-Focus", 2}));
}

// Intensity is held to 1..3 on both paths: 0 becomes 1 and 7 becomes 3, on the panel and in the
// log line alike.
TEST_F(CueRequests, IntensityIsClampedEverywhereItTravels) {
    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());
    EXPECT_TRUE(show_visual_hint(*cues, sample("desaturate", 0)).ok());
    EXPECT_TRUE(show_visual_hint(*cues, sample("desaturate", 7)).ok());

    ASSERT_EQ(panel->shown().size(), 2u);
    EXPECT_EQ(panel->shown()[0].intensity, 1);
    EXPECT_EQ(panel->shown()[1].intensity, 3);
    EXPECT_THAT(lines()[0], ::testing::HasSubstr(" intensity=1 "));
    EXPECT_THAT(lines()[1], ::testing::HasSubstr(" intensity=3 "));
}

// The payload is compared as one whole string, so the order of its keys is part of the contract.
// With no animation given, the one in state (blur 4, fades of 800 ms) travels, and intensity 7
// arrives as 3.
TEST_F(CueRequests, WebRendererSendsTheRequestWithItsKeysInOrder) {
    enable_web_cues();
    const std::uint64_t before = state.revision;

    EXPECT_TRUE(show_visual_hint(*cues, sample("wash-focus", 7)).ok());
    settle();

    const std::uint64_t revision = before + 1;
    EXPECT_EQ(state.revision, revision);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].first, "morvi:visual-hint");
    EXPECT_EQ(events()[0].second, "{\"revision\":" + std::to_string(revision) +
                                      ",\"preview_hold_ms\":1000,\"style\":\"wash-focus\","
                                      "\"intensity\":3,\"held\":false,\"animation\":{\"blur\":4.0,"
                                      "\"fadeIn\":800,\"fadeOut\":800}}");
    EXPECT_THAT(lines(), ElementsAre("rev=" + std::to_string(revision) +
                                     " show style=wash-focus intensity=3 held=false hold_ms=1000 "
                                     "blur=4 fade_in=800 fade_out=800"));
    // The fixture put the main window at x 1920 and 2560 wide; the overlay is fitted there, but
    // stays hidden until the page answers ready.
    EXPECT_FALSE(overlay().visible) << "the page's ready shows the window";
    ASSERT_TRUE(overlay().position) << "fitted to the main window's monitor";
    EXPECT_EQ(overlay().position->x, 1920);
    EXPECT_EQ(overlay().size.width, 2560);
    EXPECT_THAT(panel->shown(), IsEmpty());
}

// The overlay page's translucent window needs a compositing manager; the panel shows its band
// without one. The screen is asked at every cue, so a compositing manager that starts or stops
// between two cues decides the next one.
TEST_F(CueRequests, WithoutACompositorEveryCueGoesToTheEnginePanel) {
    enable_web_cues();
    // Each row sets the screen and the renderer before one cue. The panel is used unless the
    // screen is composited and the web renderer is chosen; the last row repeats the first, so a
    // compositor gone again sends the next cue back to the panel.
    const struct {
        bool composited;
        bool native_renderer;
        bool on_panel;
    } cases[] = {
        {false, false, true}, {true, false, false}, {false, true, true},
        {true, true, true},   {false, false, true},
    };
    // Running totals of where cues should have gone so far, compared after each cue with the
    // panel's list and the number of visual-hint events.
    std::size_t on_panel = 0;
    std::size_t on_page = 0;
    for (const auto& c : cases) {
        panel->set_screen_composited(c.composited);
        state.native_renderer = c.native_renderer;
        EXPECT_TRUE(show_visual_hint(*cues, sample("color-wash", 3)).ok());
        settle();
        on_panel += c.on_panel ? 1 : 0;
        on_page += c.on_panel ? 0 : 1;
        EXPECT_EQ(panel->shown().size(), on_panel)
            << "composited " << c.composited << ", native " << c.native_renderer;
        const auto sent = events();
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const auto& e) { return e.first == "morvi:visual-hint"; }),
                  static_cast<std::ptrdiff_t>(on_page))
            << "composited " << c.composited << ", native " << c.native_renderer;
        EXPECT_THAT(lines().back(), ::testing::HasSubstr(c.on_panel ? "show renderer=native "
                                                                    : "show style=color-wash"));
    }
}

// A style, and the time from the cue's start at which its safety hide must fire.
struct SafetyHideCase {
    const char* style;
    std::int64_t after_ms;
};

class SafetyHide : public CueFixture, public ::testing::WithParamInterface<SafetyHideCase> {};

// The fallback line must be absent one millisecond before after_ms and present at after_ms, which
// pins the timer to exactly that time.
TEST_P(SafetyHide, FallsBackWhenThePageNeverAnswers) {
    enable_web_cues();
    const std::uint64_t revision = show_web_cue(GetParam().style);

    run_until(GetParam().after_ms - 1);
    EXPECT_THAT(lines(), ::testing::Not(::testing::Contains(::testing::HasSubstr("fallback"))));

    run_until(GetParam().after_ms);
    EXPECT_THAT(lines(),
                ::testing::Contains("rev=" + std::to_string(revision) +
                                    " fallback after_ms=" + std::to_string(GetParam().after_ms)));
}

// Hold 1000 + fade-in 800 (twice for wash-focus) + fade-out 800 + 1000.
INSTANTIATE_TEST_SUITE_P(ByStyle, SafetyHide,
                         ::testing::Values(SafetyHideCase{"wash-focus", 4400},
                                           SafetyHideCase{"soft-focus", 3600}));

// Each of two disables in a row bumps the revision and sends hint-cancel with the new revision as
// its payload. Each also cancels the panel, hides the window and zeroes the level, and none of
// this writes a log line containing cancel.
TEST_F(CueRequests, EachDisableCancelsUnderANewRevision) {
    enable_web_cues();
    const std::uint64_t revision = show_web_cue();
    ASSERT_TRUE(cues->ready_visual_hint(revision, false).ok());
    settle();
    ASSERT_TRUE(overlay().visible);

    EXPECT_TRUE(alpha_hint_enabled(*cues, false).ok());
    EXPECT_TRUE(alpha_hint_enabled(*cues, false).ok());
    settle();

    std::vector<std::string> cancels;
    for (const auto& [event, payload] : events()) {
        if (event == "morvi:hint-cancel") {
            cancels.push_back(payload);
        }
    }
    EXPECT_THAT(cancels, ElementsAre(std::to_string(revision + 1), std::to_string(revision + 2)));
    EXPECT_EQ(state.revision, revision + 2);
    EXPECT_EQ(panel->cancels(), 2);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(state.level_milli, 0);
    EXPECT_THAT(lines(), ::testing::Not(::testing::Contains(::testing::HasSubstr("cancel"))));
}

// cancel_visual_hint takes a revision of its own: cues get 1 and 2, the cancel 3, and the next cue
// 4.
TEST_F(CueRequests, RevisionsCountCuesAndCancels) {
    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());
    EXPECT_TRUE(show_visual_hint(*cues, sample("color-wash", 2)).ok());
    EXPECT_TRUE(show_visual_hint(*cues, sample("color-wash", 2)).ok());
    cues->cancel_visual_hint();
    EXPECT_TRUE(show_visual_hint(*cues, sample("color-wash", 2)).ok());

    std::vector<double> revisions;
    for (const auto& shown : panel->shown()) {
        revisions.push_back(shown.revision);
    }
    EXPECT_THAT(revisions, ElementsAre(1.0, 2.0, 4.0));
}

// Setting the renderer it already has changes nothing: no log line, no panel cancel, no revision.
// Changing it logs under the old revision 1, then cancels, which moves the revision to 2.
TEST_F(CueRequests, ARendererChangeIsLoggedAndCancelsButTheSameValueDoesNothing) {
    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());
    EXPECT_TRUE(show_visual_hint(*cues, sample("soft-focus", 2)).ok());
    log->clear();

    EXPECT_TRUE(alpha_hint_renderer(*cues, true).ok());
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_EQ(panel->cancels(), 0);
    EXPECT_EQ(state.revision, 1u);

    EXPECT_TRUE(alpha_hint_renderer(*cues, false).ok());
    EXPECT_THAT(lines(), ElementsAre("rev=1 renderer=web"));
    EXPECT_EQ(panel->cancels(), 1);
    EXPECT_EQ(state.revision, 2u);
    EXPECT_FALSE(state.native_renderer);
}

// The stored animation is clamped on the way in: blur 25 becomes 10, fade-in 20 becomes 150 ms and
// fade-out 9000 becomes 3000 ms. A later cue from display_visual_hint then sends and logs the
// clamped values.
TEST_F(CueRequests, StoredAnimationsAreClampedAndCarriedByLaterCues) {
    enable_web_cues();
    const SetHint ignore = [](const std::string&, std::uint8_t) {};

    EXPECT_TRUE(
        alpha_hint_style(*cues, sample("soft-focus", 2, BlurAnimation{25.0, 20, 9000}), ignore)
            .ok());
    show_web_cue();

    const BlurAnimation stored = state.blur_animation.get();
    EXPECT_EQ(stored.blur, 10.0);
    EXPECT_EQ(stored.fadeIn, 150u);
    EXPECT_EQ(stored.fadeOut, 3000u);
    EXPECT_THAT(
        events().back().second,
        ::testing::HasSubstr("\"animation\":{\"blur\":10.0,\"fadeIn\":150,\"fadeOut\":3000}"));
    EXPECT_THAT(lines().back(), ::testing::HasSubstr("blur=10 fade_in=150 fade_out=3000"));
}

// NaN and both infinities are refused by store_blur_animation. Through alpha_hint_style the
// refusal comes before the SetHint callback can run, and the stored animation keeps its fade-in of
// 800 and blur of 4.
TEST_F(CueRequests, ABlurThatIsNotFiniteIsRefusedAndNothingIsStored) {
    for (const double blur : {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()}) {
        const fw::Status stored = cues->store_blur_animation(BlurAnimation{blur, 300, 300});
        EXPECT_FALSE(stored.ok());
        EXPECT_EQ(stored.error(), "Ungültige Unschärfe");
    }
    const SetHint must_not_run = [](const std::string&, std::uint8_t) { ADD_FAILURE(); };
    const fw::CommandResult answer = alpha_hint_style(
        *cues, sample("soft-focus", 2, BlurAnimation{std::nan(""), 300, 300}), must_not_run);
    EXPECT_EQ(answer.text(), "Ungültige Unschärfe");
    EXPECT_EQ(state.blur_animation.get().fadeIn, 800u);
    EXPECT_EQ(state.blur_animation.get().blur, 4.0);
}

// Only ASCII letters and digits of a stage are kept, cut to 16: "fade-in #2" gives fadein2, the
// 20-letter run stops at p, and the non-ASCII first letter is dropped. A stage left empty logs
// nothing, and the answer is null either way.
TEST_F(CueRequests, TracedStagesAreReducedToSixteenAsciiLettersAndDigits) {
    const struct {
        const char* stage;
        std::vector<std::string> logged;
    } cases[] = {
        {"fade-in #2", {"rev=42 renderer fadein2"}},
        {"abcdefghijklmnopqrst", {"rev=42 renderer abcdefghijklmnop"}},
        {"Über-blende", {"rev=42 renderer berblende"}},
        {" -#: ", {}},
        {"", {}},
    };
    for (const auto& trace : cases) {
        log->clear();
        EXPECT_EQ(trace_visual_hint(*cues, 42, trace.stage).text(), "null");
        EXPECT_EQ(lines(), trace.logged) << trace.stage;
    }
}

class WithoutOverlay : public CueFixture {
  protected:
    WithoutOverlay() : CueFixture(Desktop{false, false}) {}
};

// Native cues need no overlay window. Once the renderer is web, the show is refused with the
// controller's text and takes no revision.
TEST_F(WithoutOverlay, OnlyTheWebRendererNeedsTheOverlayWindow) {
    EXPECT_TRUE(alpha_hint_enabled(*cues, true).ok());
    EXPECT_TRUE(show_visual_hint(*cues, sample("soft-focus", 2)).ok());
    EXPECT_EQ(panel->shown().size(), 1u);

    EXPECT_TRUE(alpha_hint_renderer(*cues, false).ok());
    const std::uint64_t before = state.revision;
    const fw::CommandResult answer = show_visual_hint(*cues, sample("soft-focus", 2));
    EXPECT_EQ(answer.text(), "Hinweisfenster nicht verfügbar");
    EXPECT_EQ(state.revision, before);
}

class DeafOverlay : public CueFixture {
  protected:
    DeafOverlay() : CueFixture(Desktop{true, false}) {}
};

// The overlay window exists but may not listen, so the send fails with the host's own message. The
// cue has already taken revision 1, and its safety hide still fires at 3600 ms.
TEST_F(DeafOverlay, AFailedSendIsAnsweredWithTheFrameworksTextAndTheSafetyHideStillRuns) {
    enable_web_cues();
    const fw::CommandResult answer = show_visual_hint(*cues, sample("soft-focus", 2));
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(answer.text(), "window \"hint-overlay\" may not listen to events");
    EXPECT_EQ(state.revision, 1u);

    run_until(3600);
    EXPECT_THAT(lines(), ::testing::Contains("rev=1 fallback after_ms=3600"));
}

}  // namespace
}  // namespace morvi::cue::test
