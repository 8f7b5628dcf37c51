// The application on a short screen under Xvfb with a window manager, optionally with a panel
// along the screen's bottom edge: the main window opens no larger than the room the panel leaves,
// frame included, its minimum leaves it room, and the last control of each view (every step of
// the introduction, the focus view, the review, the settings and the developer view) can be
// scrolled into sight. The keyboard's focus in the introduction, at a first start and after
// "Einführung erneut ansehen", lies on each step's primary action, in sight with its ring, and
// each control of the settings that Tab or Shift+Tab reaches comes into sight with its ring,
// below the tab bar that stays at the top; clicks of the pointer move the focus without a ring.
// A screenshot of each view's end and of the keyboard's steps is kept.
// Usage: morvi_short_screen_integration <probe> <artefact folder> <screen height> [<panel height>]
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "pages/integration/main_page_app.h"

// After gtest, whose names Xlib's macros would change.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morvi::test {
namespace {

int screen_height = 0;
int panel_height = 0;

// A desktop's panel along the bottom edge of the screen: a dock window that keeps its height for
// itself, so that the window manager leaves the other windows only the room above it. It stands
// before the application starts, as a desktop's panel does.
class Panel : public ::testing::Environment {
  public:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        const Window root = DefaultRootWindow(display_);
        const int width = DisplayWidth(display_, DefaultScreen(display_));
        const Window panel = XCreateSimpleWindow(display_, root, 0, screen_height - panel_height,
                                                 width, panel_height, 0, 0, 0x404040);
        const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(display_, panel, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False),
                        XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock),
                        1);
        // Left, right, top, bottom; then the start and end of each edge's stretch.
        const long strut[12] = {0, 0, 0, panel_height, 0, 0, 0, 0, 0, 0, 0, width - 1};
        XChangeProperty(display_, panel, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 12);
        XChangeProperty(display_, panel, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
        // Where it asks to stand, not where the window manager would place a new window.
        XSizeHints place{};
        place.flags = USPosition | PPosition;
        place.x = 0;
        place.y = screen_height - panel_height;
        XSetWMNormalHints(display_, panel, &place);
        // A window manager still starting on a busy machine may take the panel in before it
        // heeds struts, and leave the whole screen to windows: the panel comes once the manager
        // tells its work area, and its strut is told again until the room it keeps shows there.
        ASSERT_TRUE(eventually([&] { return work_area_height() != 0; }))
            << "the window manager tells no work area";
        XMapWindow(display_, panel);
        XSync(display_, False);
        ASSERT_TRUE(eventually([&] {
            if (work_area_height() == screen_height - panel_height) {
                return true;
            }
            XChangeProperty(display_, panel, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False),
                            XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(strut), 12);
            XSync(display_, False);
            return false;
        })) << "the window manager left "
            << work_area_height() << " px of the screen";
    }

    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

  private:
    // The height of the room the window manager gives windows (_NET_WORKAREA); 0 when unknown.
    long work_area_height() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left_over = 0;
        unsigned char* data = nullptr;
        long height = 0;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                               XInternAtom(display_, "_NET_WORKAREA", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &left_over, &data) == Success &&
            data != nullptr && count == 4 && format == 32) {
            height = reinterpret_cast<const long*>(data)[3];
        }
        if (data != nullptr) {
            XFree(data);
        }
        return height;
    }

    Display* display_ = nullptr;
};

struct Frame {
    bool known = false;
    long left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager drew around the window (_NET_FRAME_EXTENTS); none without one.
Frame frame_extents(Display* display, Window window) {
    Frame frame;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left_over = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &left_over, &data) == Success &&
        data != nullptr && count == 4 && format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        frame = {true, values[0], values[1], values[2], values[3]};
    }
    if (data != nullptr) {
        XFree(data);
    }
    return frame;
}

// Where the view's last visible control ends up once the page is scrolled to its end, as its
// user scrolls: "<id> reachable (where)" when wholly inside the window, else "<id> cut (where)".
std::string reach_script(const std::string& view) {
    return "(() => { const view = document.getElementById('" + view +
           "'); const controls = [...view.querySelectorAll("
           "'button, a[href], input, select, [tabindex]')]"
           ".filter((e) => e.getClientRects().length > 0 && !e.disabled);"
           " const last = controls.at(-1); if (!last) return 'none';"
           " window.scrollTo(0, document.documentElement.scrollHeight);"
           " const box = last.getBoundingClientRect();"
           " const inside = box.top >= 0 && box.bottom <= window.innerHeight + 1;"
           " return (last.id || last.tagName) + (inside ? ' reachable' : ' cut') +"
           " ` (${Math.round(box.top)}–${Math.round(box.bottom)} of ${window.innerHeight},"
           " scrolled ${Math.round(window.scrollY)} of ${document.documentElement.scrollHeight})`;"
           " })()";
}

// Where the keyboard's focus is: "<id> ring in sight" when the page has the focus and its control
// shows the keyboard's ring wholly inside the window (2 px drawn 3 px outside the control), else
// what differs ("no ring", "cut (where)", "elsewhere").
const std::string focus_script =
    "(() => { const control = document.activeElement;"
    " const box = control.getBoundingClientRect();"
    " const whole = box.top - 5 >= 0 && box.bottom + 5 <= window.innerHeight;"
    " return (document.hasFocus() ? '' : 'elsewhere ') + (control.id || control.tagName) +"
    " (control.matches(':focus-visible') ? ' ring' : ' no ring') +"
    " (whole ? ' in sight' : ` cut (${Math.round(box.top)}–${Math.round(box.bottom)}"
    " of ${window.innerHeight})`); })()";

// The focused control with what hides it: its id alone when it lies wholly in the window with its
// ring and, unless it is a tab, below the tab bar that stays at the top; else "<id> cut (where)";
// "" for none.
const std::string placement_script =
    "(() => { const control = document.activeElement;"
    " if (control === document.body) return '';"
    " const box = control.getBoundingClientRect();"
    " const bar = document.querySelector('.tabs');"
    " const top = bar.contains(control) ? 0 : bar.getBoundingClientRect().bottom;"
    " const whole = box.top - 5 >= top && box.bottom + 5 <= window.innerHeight;"
    " return (control.id || control.tagName) + (whole ? '' :"
    " ` cut (${Math.round(box.top)}–${Math.round(box.bottom)} below ${Math.round(top)}"
    " of ${window.innerHeight})`); })()";

class ShortScreen : public MainPageApp {
  protected:
    std::string focus() { return run(focus_script).value_or(""); }

    std::string progress() {
        return run("document.getElementById('onboardingProgress').getAttribute('aria-valuenow')")
            .value_or("");
    }

    // A click of the pointer on the element's centre, scrolled into the window first.
    bool pointer_click(const std::string& id) {
        const std::optional<std::string> centre =
            run("(() => { const e = document.getElementById(" + quoted(id) +
                "); e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                " return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2);"
                " })()");
        if (!centre || !drawn()) {
            return false;
        }
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(x_.handle(), main_, DefaultRootWindow(x_.handle()), 0, 0, &x, &y,
                              &child);
        const auto space = centre->find(' ');
        return run_tool({"xdotool", "mousemove",
                         std::to_string(x + std::stoi(centre->substr(0, space))),
                         std::to_string(y + std::stoi(centre->substr(space + 1))), "click", "1"});
    }

    // The view's last control, scrolled into sight.
    void expect_reachable(const std::string& view, const std::string& name) {
        const std::optional<std::string> last = run(reach_script(view));
        ASSERT_TRUE(last) << view;
        std::cout << name << ": " << *last << "\n";
        EXPECT_NE(last->find(" reachable "), std::string::npos) << name << ": " << *last;
        EXPECT_TRUE(raw_screenshot(name));
    }

    // The window as it is now, without scrolling back to the top.
    bool raw_screenshot(const std::string& name) {
        EXPECT_TRUE(drawn()) << "the page drew no frame for " << name;
        std::filesystem::create_directories(artefacts);
        return run_tool({"import", "-window", "root", (artefacts / (name + ".png")).string()});
    }
};

TEST_F(ShortScreen, TheWindowFitsAndEveryViewScrollsToItsLastControl) {
    Display* display = x_.handle();
    Frame frame;
    int x = 0;
    int y = 0;
    XDisplay::Geometry inner{};
    // The screen above the panel, if there is one.
    const int room = screen_height - panel_height;
    // The window manager frames the window and the host fits it to the screen once it is
    // mapped, both as late as a busy machine lets them: the window is read until it fits.
    eventually([&] {
        frame = frame_extents(display, main_);
        Window child = 0;
        XTranslateCoordinates(display, main_, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        inner = x_.geometry(main_);
        return frame.known && y - frame.top >= 0 && y + inner.height + frame.bottom <= room;
    });
    std::cout << "screen height " << screen_height << ", panel " << panel_height << ", window "
              << inner.width << "x" << inner.height << " at " << x << "," << y << ", frame top "
              << frame.top << " bottom " << frame.bottom << "\n";
    EXPECT_TRUE(frame.known) << "the window manager frames the window";
    EXPECT_GE(y - frame.top, 0);
    EXPECT_LE(y + inner.height + frame.bottom, room);
    const XDisplay::SizeHints hints = x_.size_hints(main_);
    ASSERT_TRUE(hints.minimum);
    EXPECT_EQ(hints.minimum->first, 520);
    EXPECT_LE(hints.minimum->second + frame.top + frame.bottom, room);

    // The introduction, its welcome and its camera step.
    ASSERT_TRUE(load_with({}));
    expect_reachable("onboarding", "introduction-welcome");
    ASSERT_TRUE(click("onboardingPrimary"));
    ASSERT_TRUE(eventually([&] {
        return run("document.getElementById('onboardingProgress')"
                   ".getAttribute('aria-valuenow')") == "2";
    }));
    expect_reachable("onboarding", "introduction-camera");

    // The views behind the introduction, the developer view included.
    ASSERT_TRUE(load_with(
        {{"morvi.onboarding.v1", "done"}, {"morvi.settings.v3", R"({"developer":true})"}}));
    for (const std::string view : {"focus", "review", "settings", "developer"}) {
        ASSERT_TRUE(click(view + "Tab"));
        expect_reachable(view + "View", view);
    }
    // The page's own last control, below every view, at the end of the longest one.
    EXPECT_EQ(run("(() => { window.scrollTo(0, document.documentElement.scrollHeight);"
                  " const r = document.getElementById('language').getBoundingClientRect();"
                  " return r.bottom <= window.innerHeight + 1 ? 'reachable' : 'cut'; })()"),
              "reachable");
}

TEST_F(ShortScreen, TheKeyboardsFocusIsOnEachIntroductionStepsPrimaryActionInSight) {
    // A first start: the welcome's "Weiter" has the focus, and Return goes on to the camera
    // step, whose primary action (below the fold of a short window) comes into sight.
    ASSERT_TRUE(load_with({}));
    EXPECT_TRUE(eventually([&] { return focus() == "onboardingPrimary ring in sight"; }))
        << focus();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(eventually([&] { return progress() == "2"; }));
    EXPECT_TRUE(eventually([&] { return focus() == "onboardingPrimary ring in sight"; }))
        << focus();
    EXPECT_TRUE(raw_screenshot("introduction-camera-keyboard"));

    // "Einführung erneut ansehen" by Return: the welcome's "Weiter", never "Überspringen", has
    // the focus, so the next Return goes on instead of skipping the camera step.
    ASSERT_TRUE(load_with({{"morvi.onboarding.v1", "done"}}));
    ASSERT_TRUE(click("settingsTab"));
    ASSERT_EQ(run("document.getElementById('showOnboarding').focus();"
                  " document.activeElement.id"),
              "showOnboarding");
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(eventually([&] { return progress() == "1"; }));
    EXPECT_TRUE(eventually([&] { return focus() == "onboardingPrimary ring in sight"; }))
        << focus();
    EXPECT_TRUE(raw_screenshot("introduction-again-keyboard"));
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(eventually([&] { return progress() == "2"; }));
    EXPECT_EQ(run("document.body.dataset.onboarding"), "true");
    EXPECT_TRUE(eventually([&] { return focus() == "onboardingPrimary ring in sight"; }))
        << focus();
}

// The pointer's user sees no ring where the page moves the focus for the keyboard's.
TEST_F(ShortScreen, PointerClicksMoveTheIntroductionsFocusWithoutARing) {
    // The page may move the focus a render after the step shows (on a busy machine, a poll
    // later): where it comes to rest counts.
    const auto focus_rests_on_primary = [&] {
        return eventually([&] { return focus().starts_with("onboardingPrimary "); });
    };
    ASSERT_TRUE(load_with({{"morvi.onboarding.v1", "done"}}));
    ASSERT_TRUE(click("settingsTab"));
    ASSERT_TRUE(pointer_click("showOnboarding"));
    ASSERT_TRUE(eventually([&] { return progress() == "1"; }));
    EXPECT_TRUE(focus_rests_on_primary()) << focus();
    EXPECT_TRUE(focus().starts_with("onboardingPrimary no ring")) << focus();
    ASSERT_TRUE(pointer_click("onboardingSkip"));
    ASSERT_TRUE(eventually([&] { return progress() == "2"; }));
    EXPECT_TRUE(focus_rests_on_primary()) << focus();
    EXPECT_TRUE(focus().starts_with("onboardingPrimary no ring")) << focus();
}

TEST_F(ShortScreen, TabAndShiftTabBringEachSettingsControlIntoSightBelowTheTabBar) {
    ASSERT_TRUE(load_with({{"morvi.onboarding.v1", "done"}}));
    ASSERT_TRUE(click("settingsTab"));
    ASSERT_EQ(run("document.getElementById('settingsTab').focus(); document.activeElement.id"),
              "settingsTab");
    for (const std::string key : {"Tab", "shift+Tab"}) {
        std::vector<std::string> reached;
        for (int presses = 0; presses < 30; ++presses) {
            const std::optional<std::string> before = run(placement_script);
            ASSERT_TRUE(press(key));
            // Each key is taken in before the next: a busy machine may move the focus late.
            ASSERT_TRUE(eventually([&] { return run(placement_script) != before; }))
                << key << " moved nothing from " << before.value_or("?");
            // Where the control comes to rest counts: on a busy machine the focus can be read
            // moved before the page has scrolled it into sight. A control left cut stays so
            // through the wait, and is counted.
            eventually(
                [&] {
                    return run(placement_script).value_or(" cut ").find(" cut ") ==
                           std::string::npos;
                },
                std::chrono::seconds(5));
            reached.push_back(run(placement_script).value_or("?"));
        }
        std::vector<std::string> cut;
        for (const std::string& where : reached) {
            if (where.find(" cut ") != std::string::npos) {
                cut.push_back(where);
            }
        }
        EXPECT_EQ(cut, std::vector<std::string>{}) << key;
        // The walk went down to the end of the view and back up.
        EXPECT_NE(std::ranges::find(reached, "language"), reached.end()) << key;
        EXPECT_NE(std::ranges::find(reached, "detectionMode"), reached.end()) << key;
    }
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: " << argv[0]
                  << " <probe> <artefact folder> <screen height> [<panel height>]\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::artefacts = argv[2];
    morvi::test::screen_height = std::stoi(argv[3]);
    if (argc == 5) {
        morvi::test::panel_height = std::stoi(argv[4]);
        ::testing::AddGlobalTestEnvironment(new morvi::test::Panel);
    }
    morvi::test::speak_german_with_folders_in_home();
    return RUN_ALL_TESTS();
}
