// The keyboard's cycle through the main window under Xvfb with a window manager: Tab and Shift+Tab,
// pressed as its user presses them, go round the controls of the focus view and of the
// introduction, in German and in English, and every stop is a control showing the keyboard's ring,
// the step past either end included, which lands on the control at the other end. A screenshot of
// each such wrapped step is kept.
// The pause menu of a running detection by keys alone (the probe on the simulated webcam): it
// opens onto its first item, the arrows go round it, Escape goes back to its button, and Tab and
// Shift+Tab out leave it closed; screenshots of the open menu with an item's ring and of the
// control after it.
// Usage: morvi_keyboard_cycle_integration <probe> <artefact folder>, with
// --gtest_filter=PauseMenuKeys.* on the probe with the simulated webcam.
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "pages/integration/main_page_app.h"

namespace morvi::test {
namespace {

// The control with the keyboard's focus: its id alone when it shows the ring (the style sheet's
// outline for the keyboard's focus); "<id> without ring" when it does not; "nothing" when no
// control holds the focus; "elsewhere" when the page does not have it.
const std::string stop_script =
    "(() => { if (!document.hasFocus()) return 'elsewhere';"
    " const control = document.activeElement;"
    " if (!control || control === document.body || control === document.documentElement)"
    " return 'nothing';"
    " const style = getComputedStyle(control);"
    " const ring = control.matches(':focus-visible') && style.outlineStyle !== 'none' &&"
    " parseFloat(style.outlineWidth) > 0;"
    " return (control.id || control.tagName) + (ring ? '' : ' without ring'); })()";

struct Cycle {
    std::string view;
    Storage storage;
    // The controls in the order Tab reaches them.
    std::vector<std::string> controls;
};

const std::vector<Cycle>& cycles() {
    static const std::vector<Cycle> table{
        // On a first start the introduction's welcome: its skip and its primary action.
        {"introduction", {}, {"onboardingSkip", "onboardingPrimary"}},
        // The tabs, the view's primary action (the camera's start), the footer's language button.
        {"focus",
         {{"morvi.onboarding.v1", "done"}},
         {"focusTab", "reviewTab", "settingsTab", "primaryAction", "language"}},
    };
    return table;
}

class KeyboardCycle : public MainPageApp {
  protected:
    virtual std::string stop() { return run(stop_script).value_or("?"); }

    // Where the key moves the focus, read once it has come to rest on a control: a step that
    // rests on nothing is read as such after a while.
    std::string step(const std::string& key) {
        const std::string before = stop();
        EXPECT_TRUE(press(key)) << key;
        eventually(
            [&] {
                const std::string now = stop();
                return now != before && !now.starts_with("nothing");
            },
            std::chrono::seconds(10));
        return stop();
    }
};

TEST_F(KeyboardCycle, TabAndShiftTabGoRoundTheControlsWithTheirRing) {
    for (const Cycle& cycle : cycles()) {
        for (const std::string language : {"de", "en"}) {
            Storage storage = cycle.storage;
            storage.emplace_back("veld-mark.locale.v1", language);
            ASSERT_TRUE(load_with(storage)) << cycle.view << " " << language;
            ASSERT_EQ(run("document.documentElement.lang"), language);
            const std::vector<std::string>& controls = cycle.controls;
            for (const std::string key : {"Tab", "shift+Tab"}) {
                const bool forward = key == "Tab";
                const std::string name = cycle.view + "-" + language + "-" + key;
                // From the end the key leaves by, twice round.
                const std::string start = forward ? controls.back() : controls.front();
                ASSERT_EQ(run("document.getElementById('" + start +
                              "').focus(); document.activeElement.id"),
                          start)
                    << name;
                std::vector<std::string> expected;
                std::vector<std::string> reached;
                for (std::size_t count = 0; count < 2 * controls.size(); ++count) {
                    const std::size_t index = count % controls.size();
                    expected.push_back(forward ? controls[index]
                                               : controls[controls.size() - 1 - index]);
                    reached.push_back(step(key));
                    if (count == 0) {
                        EXPECT_TRUE(screenshot(name + "-wrapped", reached.back())) << name;
                    }
                }
                EXPECT_EQ(reached, expected) << name;
            }
        }
    }
}

// Keys pressed in turn from the focus view's button, and where each leaves the focus: the control
// as the cycle's stops are told, and whether the menu is open.
struct MenuStep {
    std::string key;
    std::string reached;
    // The name of the window's screenshot then, if one is kept.
    std::string screenshot = "";
};

const std::vector<MenuStep>& menu_steps() {
    static const std::vector<MenuStep> table{
        {"Return", "pause15 open"},
        {"Down", "pause30 open"},
        {"Down", "pause60 open"},
        {"Down", "pause15 open"},
        {"Up", "pause60 open"},
        {"Home", "pause15 open"},
        {"End", "pause60 open"},
        {"Escape", "primaryAction closed"},
        {"space", "pause15 open"},
        {"Tab", "language closed"},
        {"shift+Tab", "primaryAction closed"},
        {"Down", "pause15 open"},
        {"shift+Tab", "primaryAction closed"},
        {"Up", "pause60 open"},
        {"Up", "pause30 open", "item-ring"},
        {"Tab", "language closed", "tabbed-out"},
        // Closed, its items are no stops of their own.
        {"shift+Tab", "primaryAction closed"},
        {"shift+Tab", "settingsTab closed"},
        {"Tab", "primaryAction closed"},
    };
    return table;
}

class PauseMenuKeys : public KeyboardCycle {
  protected:
    void prepare_home() override { film("face"); }

    // Read at one moment with the stop: "pause30 open", "language closed".
    std::string stop() override {
        return run(stop_script + " + (pauseChoices.hidden ? ' closed' : ' open')").value_or("?");
    }
};

TEST_F(PauseMenuKeys, OpensOntoAnItemArrowsGoRoundEscapeAndTabLeaveItClosed) {
    ASSERT_TRUE(start_detection());
    for (const std::string language : {"de", "en"}) {
        ASSERT_TRUE(
            load_with({{"morvi.onboarding.v1", "done"}, {"veld-mark.locale.v1", language}}));
        ASSERT_EQ(run("document.documentElement.lang"), language);
        ASSERT_TRUE(eventually([&] {
            return run("primaryAction.getAttribute('aria-haspopup')") == "menu";
        })) << "detection runs no more";
        ASSERT_EQ(run("primaryAction.focus(); document.activeElement.id"), "primaryAction");
        std::vector<std::string> expected;
        std::vector<std::string> reached;
        for (const MenuStep& step : menu_steps()) {
            expected.push_back(step.key + ": " + step.reached);
            reached.push_back(step.key + ": " + this->step(step.key));
            if (!step.screenshot.empty()) {
                EXPECT_TRUE(screenshot("pause-menu-" + language + "-" + step.screenshot));
            }
        }
        EXPECT_EQ(reached, expected) << language;
    }
}

}  // namespace
}  // namespace morvi::test
