// A first day on a computer without a webcam, in the application as shipped under Xvfb: the
// introduction's camera step says that no camera was found, and "Weiter" there still opens the
// camera choice, with nothing to choose; after its cancel the check offers "Erneut versuchen" (how
// long that took is printed: the user should see it within a second or two, but a busy machine
// must not fail the test), whose click opens the choice again.
// Closing the main window then shows the background notice. Both dialogs are read on screen and
// clicked where their user would click; the road is walked in German (the system's language) and
// in English (the user's choice), with a screenshot of each step.
// Usage: morvi_introduction_without_camera_integration <probe> <artefact folder>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pages/integration/main_page_app.h"

namespace morvi::test {
namespace {

using std::chrono::milliseconds;

struct DialogTexts {
    std::string text;
    std::string secondary;
    std::vector<std::string> buttons;  // in the order cancel, accept, ok, as far as present
};

// One language's road and what its user reads on it.
struct Road {
    std::string locale;
    Storage storage;  // the page's stored values: an explicit choice, or none
    std::string next;
    std::string missing;   // the camera step's title with no camera found
    std::string choosing;  // the introduction's title while the choice is open
    std::string try_again;
    std::string unavailable;
    DialogTexts choice;
    DialogTexts notice;
};

const std::vector<Road> kRoads{
    {"de",
     {},
     "Weiter",
     "Kamera nicht verfügbar.",
     "Deine Kamera wählen.",
     "Erneut versuchen",
     "Prüfe die Verbindung oder wähle eine andere Kamera.",
     {"Welche Kamera möchtest du verwenden?",
      "Keine Kamera ist gerade verfügbar. Schließe eine Webcam an oder öffne den Laptop und "
      "versuche es erneut.",
      {"Abbrechen", "Kamera verwenden"}},
     {"Morvi bleibt geöffnet.",
      "Das Fenster wird ausgeblendet. Eine laufende Erkennung bleibt aktiv. Über den Ring im "
      "Statusbereich der Leiste öffnest du Morvi wieder. Mit ‚Morvi beenden‘ oder Strg+Q "
      "beendest du die App vollständig.",
      {"Verstanden"}}},
    {"en",
     {{"veld-mark.locale.v1", "en"}},
     "Next",
     "Camera unavailable.",
     "Choose your camera.",
     "Try again",
     "Check the connection or choose another camera.",
     {"Which camera do you want to use?",
      "No camera is available right now. Connect a webcam or open the laptop and try again.",
      {"Cancel", "Use camera"}},
     {"Morvi stays open.",
      "The window is hidden. A running detection stays active. Reopen Morvi from the ring in the "
      "panel's status area. Quit completely with ‘Quit Morvi’ or Ctrl+Q.",
      {"Got it"}}},
};

bool machine_has_a_camera() {
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        if (entry.path().filename().string().starts_with("video")) {
            return true;
        }
    }
    return false;
}

class IntroductionWithoutCamera : public MainPageApp, public ::testing::WithParamInterface<Road> {
  protected:
    // The message dialog on screen; nothing while none is.
    std::optional<nlohmann::json> dialog() {
        probe_->send("dialog");
        const std::optional<std::string> line = probe_->await("dialog ");
        if (!line || *line == "dialog none") {
            return std::nullopt;
        }
        return nlohmann::json::parse(line->substr(7));
    }

    std::optional<nlohmann::json> await_dialog() {
        std::optional<nlohmann::json> shown;
        eventually([&] { return (shown = dialog()).has_value(); });
        return shown;
    }

    static void expect_texts(const nlohmann::json& shown, const DialogTexts& expected) {
        EXPECT_EQ(shown["text"], expected.text);
        EXPECT_EQ(shown["secondary"], expected.secondary);
        std::vector<std::string> labels;
        for (const auto& button : shown["buttons"]) {
            labels.push_back(button["label"]);
        }
        EXPECT_EQ(labels, expected.buttons);
    }

    // Clicks the dialog's button with this label where it is on the screen, as its user does.
    bool click_button(const nlohmann::json& shown, const std::string& label) {
        for (const auto& button : shown["buttons"]) {
            if (button["label"] == label) {
                // Without --sync, which waits for a motion that never comes when the pointer
                // already rests there (the same button of the choice opened again).
                return run_tool({"xdotool", "mousemove", std::to_string(button["x"].get<int>()),
                                 std::to_string(button["y"].get<int>()), "click", "1"});
            }
        }
        return false;
    }

    // The whole screen, dialogs included, once the dialog just mapped has drawn itself.
    bool screenshot_screen(const std::string& name) {
        EXPECT_TRUE(eventually([&] {
            const std::optional<nlohmann::json> shown = dialog();
            return shown && shown->value("drawn", false);
        })) << "the dialog did not draw itself";
        std::filesystem::create_directories(artefacts);
        return run_tool({"import", "-window", "root", (artefacts / (name + ".png")).string()});
    }

    // Keys as the keyboard sends them, to whichever window has the keyboard focus.
    static bool press(const std::string& key) { return run_tool({"xdotool", "key", key}); }

    // The page's focus: whether it has it, and which control holds it ("" for none).
    std::string page_focus() {
        return run("(document.hasFocus() ? 'page ' : 'elsewhere ') + document.activeElement.id")
            .value_or("");
    }

    std::string title() {
        return run("document.getElementById('onboardingTitle').textContent").value_or("");
    }

    // The step the introduction's progress shows, 1 to 3.
    std::string progress() {
        return run("document.getElementById('onboardingProgress').getAttribute('aria-valuenow')")
            .value_or("");
    }

    // What the introduction shows, for a failure's message.
    std::string shown() {
        return "step " + progress() + " \"" + title() + "\", button \"" + primary() +
               "\", status " + run("document.body.dataset.status").value_or("?");
    }

    std::string primary() {
        return run("(() => { const b = document.getElementById('onboardingPrimary');"
                   " return b.hidden ? '' : b.textContent; })()")
            .value_or("");
    }
};

TEST_P(IntroductionWithoutCamera, ACancelledChoiceOffersAnotherTryAndBothDialogsSpeakTheLanguage) {
    if (machine_has_a_camera()) {
        GTEST_SKIP() << "this machine has a camera (/dev/video*): the road needs none";
    }
    const Road& road = GetParam();
    const std::string step = "introduction-" + road.locale + "-";
    ASSERT_TRUE(load_with(road.storage));
    ASSERT_EQ(run("document.documentElement.lang"), road.locale);
    ASSERT_EQ(primary(), road.next);
    ASSERT_TRUE(screenshot(step + "1-welcome"));

    // "Weiter" to the camera permission, "Weiter" again starts the camera: the choice opens
    // with no camera in it.
    ASSERT_TRUE(click("onboardingPrimary"));
    ASSERT_TRUE(eventually([&] { return progress() == "2"; }));
    // No camera to allow: the step says none is there, and still goes on.
    EXPECT_EQ(title(), road.missing);
    EXPECT_EQ(run("document.getElementById('onboardingText').textContent"), road.unavailable);
    ASSERT_TRUE(screenshot(step + "2-permission"));
    ASSERT_EQ(primary(), road.next);
    ASSERT_TRUE(click("onboardingPrimary"));
    std::optional<nlohmann::json> choice = await_dialog();
    ASSERT_TRUE(choice) << "no camera choice";
    expect_texts(*choice, road.choice);
    EXPECT_TRUE((*choice)["items"].empty());
    EXPECT_TRUE((*choice)["buttons"][0]["sensitive"].get<bool>());
    EXPECT_FALSE((*choice)["buttons"][1]["sensitive"].get<bool>());
    EXPECT_TRUE(eventually([&] { return title() == road.choosing; })) << title();
    // The page has taken in the start and moved on to the check: a choice closed before that
    // keeps the permission step, as a start that did not take.
    ASSERT_TRUE(eventually([&] { return progress() == "3"; })) << shown();
    ASSERT_TRUE(screenshot_screen(step + "3-camera-choice"));

    // Cancelled: the check no longer waits for a camera that is not starting.
    const auto cancelled = std::chrono::steady_clock::now();
    ASSERT_TRUE(click_button(*choice, road.choice.buttons[0]));
    ASSERT_TRUE(eventually([&] { return primary() == road.try_again; }))
        << "the check shows \"" << primary() << "\"";
    std::cout << road.locale << ": \"" << road.try_again << "\" shown "
              << std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                          cancelled)
                     .count()
              << " ms after the cancel\n";
    EXPECT_EQ(run("document.getElementById('onboardingSignal').textContent"), road.unavailable);
    EXPECT_FALSE(dialog().has_value());
    ASSERT_TRUE(screenshot(step + "4-try-again"));

    // Another try opens the choice again.
    ASSERT_TRUE(click("onboardingPrimary"));
    choice = await_dialog();
    ASSERT_TRUE(choice) << "\"" << road.try_again << "\" opened no camera choice";
    expect_texts(*choice, road.choice);
    EXPECT_TRUE(eventually([&] { return title() == road.choosing; })) << title();
    ASSERT_TRUE(screenshot_screen(step + "5-camera-choice-again"));
    ASSERT_TRUE(click_button(*choice, road.choice.buttons[0]));
    ASSERT_TRUE(eventually([&] { return primary() == road.try_again; }));

    // The first close of the main window explains that Morvi stays open.
    x_.request_close(main_);
    const std::optional<nlohmann::json> notice = await_dialog();
    ASSERT_TRUE(notice) << "no background notice";
    expect_texts(*notice, road.notice);
    ASSERT_TRUE(screenshot_screen(step + "6-background-notice"));
    ASSERT_TRUE(click_button(*notice, road.notice.buttons[0]));
    ASSERT_TRUE(eventually([&] { return !dialog().has_value(); }));
}

TEST_P(IntroductionWithoutCamera, TheKeyboardAloneWalksOnAfterTheCameraChoiceIsEscaped) {
    if (machine_has_a_camera()) {
        GTEST_SKIP() << "this machine has a camera (/dev/video*): the road needs none";
    }
    const Road& road = GetParam();
    ASSERT_TRUE(load_with(road.storage));
    // The pointer rests far from the window: nothing but the keyboard focus decides where keys go.
    ASSERT_TRUE(run_tool({"xdotool", "mousemove", "1270", "1010"}));
    // Each Tab is taken in before the next: a busy machine may show the page's focus late.
    for (int tabs = 0; tabs < 4 && page_focus() != "page onboardingPrimary"; ++tabs) {
        const std::string before = page_focus();
        ASSERT_TRUE(press("Tab"));
        ASSERT_TRUE(eventually([&] { return page_focus() != before; })) << "Tab moved nothing";
    }
    ASSERT_EQ(page_focus(), "page onboardingPrimary");
    ASSERT_TRUE(press("space"));
    ASSERT_TRUE(eventually([&] { return progress() == "2"; }));
    ASSERT_TRUE(eventually([&] { return page_focus() == "page onboardingPrimary"; }))
        << page_focus();

    // Space starts the camera: the choice opens, with nothing to choose; Escape closes it.
    ASSERT_TRUE(press("space"));
    ASSERT_TRUE(await_dialog()) << "no camera choice";
    ASSERT_TRUE(eventually([&] { return progress() == "3"; })) << shown();
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(eventually([&] { return !dialog().has_value(); }));
    ASSERT_TRUE(eventually([&] { return primary() == road.try_again; }));
    EXPECT_TRUE(eventually([&] { return page_focus() == "page onboardingPrimary"; }))
        << "after the choice the focus is " << page_focus();
    ASSERT_TRUE(screenshot("introduction-" + road.locale + "-keyboard-after-escape"));

    // The keyboard goes on: "Erneut versuchen" by Space opens the choice again.
    ASSERT_TRUE(press("space"));
    EXPECT_TRUE(await_dialog()) << "Space after the choice reached nothing";
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(eventually([&] { return !dialog().has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(Languages, IntroductionWithoutCamera, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return info.param.locale;
                         });

}  // namespace
}  // namespace morvi::test
