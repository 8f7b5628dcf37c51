// The application on a short screen under Xvfb with a window manager: the main window opens no
// larger than the screen, frame included, its minimum leaves it room, and the last control of
// each view (every step of the introduction, the focus view, the review, the settings and the
// developer view) can be scrolled into sight. A screenshot of each view's end is kept.
// Usage: morvi_short_screen_integration <probe> <artefact folder> <screen height>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "pages/integration/main_page_app.h"

// After gtest, whose names Xlib's macros would change.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace morvi::test {
namespace {

int screen_height = 0;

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

class ShortScreen : public MainPageApp {
  protected:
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
    // The window manager frames the window and the host fits it to the screen once it is
    // mapped, both as late as a busy machine lets them: the window is read until it fits.
    eventually([&] {
        frame = frame_extents(display, main_);
        Window child = 0;
        XTranslateCoordinates(display, main_, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        inner = x_.geometry(main_);
        return frame.known && y - frame.top >= 0 &&
               y + inner.height + frame.bottom <= screen_height;
    });
    std::cout << "screen height " << screen_height << ", window " << inner.width << "x"
              << inner.height << " at " << x << "," << y << ", frame top " << frame.top
              << " bottom " << frame.bottom << "\n";
    EXPECT_TRUE(frame.known) << "the window manager frames the window";
    EXPECT_GE(y - frame.top, 0);
    EXPECT_LE(y + inner.height + frame.bottom, screen_height);
    const XDisplay::SizeHints hints = x_.size_hints(main_);
    ASSERT_TRUE(hints.minimum);
    EXPECT_EQ(hints.minimum->first, 520);
    EXPECT_LE(hints.minimum->second + frame.top + frame.bottom, screen_height);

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

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <probe> <artefact folder> <screen height>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::artefacts = argv[2];
    morvi::test::screen_height = std::stoi(argv[3]);
    g_setenv("LANGUAGE", "de", TRUE);
    for (const char* variable :
         {"LC_ALL", "LC_MESSAGES", "LANG", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        g_unsetenv(variable);
    }
    return RUN_ALL_TESTS();
}
