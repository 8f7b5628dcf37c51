// The main page in the application on a simulated webcam under Xvfb: the real detector watches a
// real photo of a face, so the focus view shows detection running and paused in both languages at
// both widths, and the settings view shows the camera picture with its landmarks drawn over it
// (screenshots kept to look at). While the window is hidden the ring rests and the page goes on
// polling. Cue after cue, the page holds no more listeners, timers or elements than before, and
// makes no more formatters.
// The introduction's camera step, with a camera there, says that it is allowed.
// Usage: morvi_main_page_camera_integration <probe on the simulated camera> <artefact folder>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pages/integration/main_page_app.h"

namespace morvi::test {
namespace {

class MainPageOnCamera : public MainPageApp {
  protected:
    void prepare_home() override { film("face"); }

    // A hand at the mouth until the page shows the cue, then the face until the cue has ended.
    bool cue_episode() {
        film("hand-at-mouth");
        if (!eventually([&] { return run("document.body.dataset.hint") == "true"; },
                        kCameraPatience)) {
            return false;
        }
        film("face");
        return eventually([&] { return run("document.body.dataset.hint") == "false"; },
                          kCameraPatience);
    }

    // Once the ring's colour has drifted to where the page's state puts it: no colour transition
    // runs any more.
    bool colour_settled() {
        return eventually([&] {
            return run("document.getAnimations().some((a) => a instanceof CSSTransition)"
                       " ? 'drifting' : 'still'") == "still";
        });
    }

    // What the page holds, tallied since its load (the probe's order "count-from-start"), once
    // the ring's colour has drifted back.
    nlohmann::json page_counts() {
        EXPECT_TRUE(colour_settled()) << "the ring's colour keeps drifting";
        return nlohmann::json::parse(run("JSON.stringify(window.__pageCounts())").value_or("{}"));
    }
};

TEST_F(MainPageOnCamera, TheIntroductionsCameraStepSaysTheCameraIsAllowed) {
    for (const auto& [locale, storage, title] :
         {std::tuple{"de", Storage{{"veld-mark.locale.v1", "de"}},
                     "Die Kamera ist bereits erlaubt."},
          std::tuple{"en", Storage{{"veld-mark.locale.v1", "en"}},
                     "The camera is already allowed."}}) {
        ASSERT_TRUE(load_with(storage));
        ASSERT_TRUE(click("onboardingPrimary"));
        ASSERT_TRUE(eventually([&] {
            return run("document.getElementById('onboardingProgress')"
                       ".getAttribute('aria-valuenow')") == "2";
        }));
        EXPECT_EQ(run("document.getElementById('onboardingTitle').textContent"), title);
        EXPECT_EQ(run("document.getElementById('onboarding').dataset.kind"), "allowed");
        ASSERT_TRUE(screenshot(std::string("introduction-camera-") + locale));
    }
}

TEST_F(MainPageOnCamera, FocusShowsDetectionActiveAndPausedInBothLanguagesAtBothWidths) {
    ASSERT_TRUE(start_detection());
    EXPECT_EQ(run("document.body.dataset.status"), "active");
    for (const std::string locale : {"de", "en"}) {
        ASSERT_TRUE(switch_language(locale));
        for (const auto& [size, extent] : window_sizes()) {
            ASSERT_TRUE(resize(extent));
            ASSERT_TRUE(screenshot("focus-active-" + locale + "-" + size));
        }
    }

    // The running session's button opens the pause menu; its first choice pauses for 15 minutes.
    ASSERT_TRUE(click("primaryAction"));
    ASSERT_TRUE(eventually([&] { return run("String(pauseChoices.hidden)") == "false"; }));
    ASSERT_TRUE(click("pause15"));
    ASSERT_TRUE(
        eventually([&] { return run("document.body.dataset.ring") == "paused"; }, kCameraPatience));
    EXPECT_EQ(run("document.body.dataset.status"), "paused");
    // The ring's colour drifts to grey over a second and more.
    ASSERT_TRUE(colour_settled()) << "the ring's colour keeps drifting";
    for (const std::string locale : {"en", "de"}) {
        ASSERT_TRUE(switch_language(locale));
        for (const auto& [size, extent] : window_sizes()) {
            ASSERT_TRUE(resize(extent));
            ASSERT_TRUE(screenshot("focus-paused-" + locale + "-" + size));
        }
    }
}

TEST_F(MainPageOnCamera, SettingsShowTheCameraPictureWithItsLandmarks) {
    ASSERT_TRUE(start_detection());
    ASSERT_TRUE(order("control \"settings\""));
    ASSERT_TRUE(eventually([&] {
        return run("document.getElementById('settingsTab').getAttribute('aria-pressed')") == "true";
    }));
    ASSERT_TRUE(click("cameraPreviewToggle"));
    // The picture is a decoded camera frame on screen, and the overlay holds the mouth's outline
    // and centre the detector found in it.
    // (Scripts travel to the probe as one line each.)
    const std::string shown =
        "(() => { const frame = document.getElementById('cameraFrame');"
        " const image = document.getElementById('cameraImage');"
        " const overlay = document.getElementById('cameraLandmarks');"
        " return !frame.hidden && frame.offsetWidth > 0 && image.complete &&"
        " image.naturalWidth > 0 && overlay.querySelectorAll('polyline').length > 0 &&"
        " overlay.querySelectorAll('circle').length > 0 ? 'shown' : ''; })()";
    ASSERT_TRUE(eventually([&] { return run(shown) == "shown"; }, kCameraPatience));
    // Picture and overlay turn together, so the user sees a mirror. It is read while the picture
    // is shown: an engine slowed down may leave the page without a new picture for longer than
    // its grace, and the page then shows its message in the picture's place for a while.
    std::optional<std::string> mirror;
    EXPECT_TRUE(eventually(
        [&] {
            mirror =
                run("(() => { const frame = document.getElementById('cameraFrame');"
                    " return frame.hidden ? 'hidden' : getComputedStyle(frame).transform; })()");
            return mirror == "matrix(-1, 0, 0, 1, 0, 0)";
        },
        kCameraPatience))
        << mirror.value_or("no answer");
    for (const std::string locale : {"en", "de"}) {
        ASSERT_TRUE(switch_language(locale));
        for (const auto& [size, extent] : window_sizes()) {
            ASSERT_TRUE(resize(extent));
            // As above, the picture may give way to the message for a while.
            EXPECT_TRUE(eventually([&] { return run(shown) == "shown"; }, kCameraPatience))
                << locale << " " << size;
            ASSERT_TRUE(screenshot("settings-preview-" + locale + "-" + size, "cameraFrame"));
        }
    }

    // A hand at the mouth adds its finger chains and the dashed distances to the fingertips.
    // The screen cue is switched off first, so that its tint stays out of the picture.
    ASSERT_TRUE(click("visualToggle"));
    ASSERT_TRUE(eventually([&] { return run("String(visualToggle.checked)") == "false"; }));
    film("hand-at-mouth");
    const std::string hand =
        "(() => { const overlay = document.getElementById('cameraLandmarks');"
        " return overlay.querySelectorAll('polyline').length > 1 &&"
        " overlay.querySelectorAll('line.distance').length > 0 ? 'hand' : ''; })()";
    ASSERT_TRUE(eventually([&] { return run(hand) == "hand"; }, kCameraPatience));
    for (const auto& [size, extent] : window_sizes()) {
        ASSERT_TRUE(resize(extent));
        ASSERT_TRUE(screenshot("settings-preview-hand-de-" + size, "cameraFrame"));
    }
}

// Hidden, the window's page is told so by WebKit: the ring rests while the page goes on polling
// (a hand at the mouth still becomes a cue on it); shown again, the ring breathes on.
TEST_F(MainPageOnCamera, TheRingRestsWhileTheWindowIsHiddenAndThePageGoesOnPolling) {
    ASSERT_TRUE(start_detection({{"morvi.onboarding.v1", "done"},
                                 {"morvi.reaction-speed.migrated.v2", "1"},
                                 {"morvi.settings.v3", R"({"customDelay":true,"delay":0.5})"}}));
    const std::string ring =
        "[...document.querySelectorAll('#breathRing :is(.ring-halo, .ring-outer, .ring-inner)')]"
        ".flatMap((layer) => layer.getAnimations())"
        ".filter((animation) => animation instanceof CSSAnimation)"
        ".map((animation) => animation.playState).join()";
    EXPECT_EQ(run(ring), "running,running,running");
    ASSERT_TRUE(order("hide-main"));
    ASSERT_TRUE(eventually([&] { return run("document.visibilityState") == "hidden"; }));
    // The page rests the ring on the visibility change, which may reach it a moment later.
    EXPECT_TRUE(eventually([&] { return run(ring) == "paused,paused,paused"; }))
        << run(ring).value_or("no answer");
    film("hand-at-mouth");
    EXPECT_TRUE(
        eventually([&] { return run("document.body.dataset.hint") == "true"; }, kCameraPatience));
    EXPECT_EQ(run(ring), "paused,paused,paused");
    film("face");
    ASSERT_TRUE(order("show-main"));
    EXPECT_TRUE(eventually([&] { return run(ring) == "running,running,running"; }));
}

TEST_F(MainPageOnCamera, ThirtyCuesLeaveNoListenersTimersOrElementsBehind) {
    ASSERT_TRUE(order("count-from-start"));
    // The shortest hold a user can choose keeps each episode short.
    ASSERT_TRUE(start_detection({{"morvi.onboarding.v1", "done"},
                                 {"morvi.reaction-speed.migrated.v2", "1"},
                                 {"morvi.settings.v3", R"({"customDelay":true,"delay":0.5})"}}));
    // The first cue makes what every later one reuses.
    ASSERT_TRUE(cue_episode());
    const nlohmann::json before = page_counts();
    ASSERT_TRUE(before.contains("listeners")) << before.dump();
    for (int episode = 1; episode <= 30; ++episode) {
        ASSERT_TRUE(cue_episode()) << "episode " << episode;
    }
    const nlohmann::json after = page_counts();
    for (const char* held :
         {"listeners", "timeouts", "intervals", "frames", "elements", "animations", "formatters"}) {
        EXPECT_LE(after.value(held, -1), before.value(held, -1))
            << held << ": before " << before.dump() << ", after " << after.dump();
    }
}

}  // namespace
}  // namespace morvi::test
