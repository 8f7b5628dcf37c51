// The cue panel in a Wayland session (a headless weston): through XWayland when there is an X
// display, as the application chooses at start; refused when there is none. Usage:
//   with_weston.sh [--no-x] morvi_cue_wayland_session_test --gtest_filter=...

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "cue/fake_screen_picture.h"
#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "scheduling/clock.h"
#include "scheduling/glib_main_queue.h"
#include "support/spin_until.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace morvi {
namespace {

using test::spin_until;

std::vector<int> gEvents;

void record(std::int32_t code, double, double) {
    gEvents.push_back(code);
}

// Whether the X display is Xwayland's, whose root holds none of the Wayland windows' pixels:
// Xwayland names its outputs "XWAYLAND0", "XWAYLAND1" and so on.
bool on_xwayland() {
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    XRRScreenResources* resources = XRRGetScreenResources(x, DefaultRootWindow(x));
    if (resources == nullptr) {
        return false;
    }
    bool xwayland = false;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(x, resources, resources->outputs[i]);
        if (output != nullptr) {
            xwayland = xwayland || std::string_view{output->name}.starts_with("XWAYLAND");
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    return xwayland;
}

// The panel's own pixel at (x, y), unpremultiplied; alpha 0…1.
struct Pixel {
    double red;
    double green;
    double blue;
    double alpha;
};

Pixel window_pixel(Display* x, Window window, int px, int py) {
    XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {0, 0, 0, 0};
    }
    const unsigned long argb = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const double a = static_cast<double>(argb >> 24 & 0xff);
    const auto channel = [&](int shift) {
        return a == 0 ? 0.0 : static_cast<double>(argb >> shift & 0xff) * 255.0 / a;
    };
    return {channel(16), channel(8), channel(0), a / 255.0};
}

class CueInAWaylandSession : public ::testing::Test {
  protected:
    CueInAWaylandSession() { gEvents.clear(); }

    // Pictures could be taken, but the X server's root holds nothing of what the screen shows.
    std::shared_ptr<FakeScreenPicture> pictures =
        std::make_shared<FakeScreenPicture>([](const CueScreen&) { return CueImage{}; });
    GlibMainQueue ui;
    SystemClock clock;
    GtkCueSurface surface{clock, {pictures, !on_xwayland(), {}}};
    std::shared_ptr<NativeCue> cue = NativeCue::create(ui, clock, surface, [] { return false; });

    // Once Xwayland's screen is composited, shows a cue of that style and strength with those
    // phases (ms); the panel once it shows, or null.
    GtkWidget* shown_panel(int style, int intensity, double fadeIn, double hold, double fadeOut) {
        GdkDisplay* display = gdk_display_get_default();
        if (!spin_until([&] {
                return gdk_screen_is_composited(gdk_display_get_default_screen(display));
            })) {
            ADD_FAILURE() << "XWayland's screen is not composited";
            return nullptr;
        }
        cue->setCallback(record);
        cue->show(style, intensity, 2.0, fadeIn, hold, fadeOut, 1);
        if (!spin_until([] { return gEvents.size() >= 2; })) {
            ADD_FAILURE() << "the cue did not show";
            return nullptr;
        }
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* panel = g_list_length(windows) == 1 ? GTK_WIDGET(windows->data) : nullptr;
        g_list_free(windows);
        return panel;
    }
};

using CueThroughXWayland = CueInAWaylandSession;
using CueWithoutAnXDisplay = CueInAWaylandSession;

TEST_F(CueThroughXWayland, ThePanelIsAClickThroughOverrideRedirectWindowOverTheMonitor) {
    GdkDisplay* display = gdk_display_get_default();
    ASSERT_TRUE(GDK_IS_X11_DISPLAY(display)) << "GTK did not choose the X display";
    ASSERT_TRUE(spin_until([&] {
        return gdk_screen_is_composited(gdk_display_get_default_screen(display));
    })) << "XWayland's screen is not composited";
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, 0), &area);

    cue->setCallback(record);
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    ASSERT_TRUE(spin_until([] { return gEvents.size() >= 2; }));
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));
    ASSERT_TRUE(surface.isVisible());

    GList* windows = gtk_window_list_toplevels();
    ASSERT_EQ(g_list_length(windows), 1u);
    GdkWindow* panel = gtk_widget_get_window(GTK_WIDGET(windows->data));
    g_list_free(windows);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Window xid = GDK_WINDOW_XID(panel);
    ASSERT_TRUE(spin_until([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x, xid, &attributes) && attributes.map_state == IsViewable;
    }));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x, xid, &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(x, xid, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    EXPECT_EQ(left, area.x);
    EXPECT_EQ(top, area.y);
    EXPECT_EQ(attributes.width, area.width);
    EXPECT_EQ(attributes.height, area.height);
    int count = -1;
    int ordering = 0;
    XRectangle* input = XShapeGetRectangles(x, xid, ShapeInput, &count, &ordering);
    if (input != nullptr) {
        XFree(input);
    }
    EXPECT_EQ(count, 0) << "the panel takes clicks";

    cue->cancel();
    EXPECT_TRUE(spin_until([] { return gEvents.size() >= 4; }));
}

// Xwayland's root holds no pixels of the Wayland windows: soft focus takes no picture of it and
// draws its shade and veil alone.
TEST_F(CueThroughXWayland, SoftFocusTakesNoPictureAndShowsItsShade) {
    ASSERT_TRUE(on_xwayland());
    GtkWidget* panel = shown_panel(1, 2, 100, 30000, 100);
    ASSERT_NE(panel, nullptr);
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    const int width = gtk_widget_get_allocated_width(panel);
    const int height = gtk_widget_get_allocated_height(panel);
    // The window's own pixels: cool grey in the corner, the veil alone in the middle. (Its
    // image is drawn on a worker; the window shows it once it has come.)
    const bool shaded = spin_until([&] {
        const Pixel corner = window_pixel(x, xid, 0, 0);
        return corner.alpha > 0.3 && corner.blue > corner.red;
    });
    EXPECT_TRUE(shaded) << "no shade in the corner";
    const Pixel middle = window_pixel(x, xid, width / 2, height / 2);
    EXPECT_NEAR(middle.alpha, 0.09, 0.01);
    EXPECT_TRUE(pictures->areas().empty()) << "a picture was taken on Xwayland";
    cue->cancel();
    EXPECT_TRUE(spin_until([] { return gEvents.size() >= 4; }));
}

// Wayland compositors may ignore an Xwayland window's opacity property: the fade is painted into
// the window's own pixels, which pass through several levels on the way up and down.
TEST_F(CueThroughXWayland, TheFadeIsPaintedThroughSeveralLevels) {
    ASSERT_TRUE(on_xwayland());
    // A colour wash at strength 3 (alpha 0.24) fading in and out over two seconds each.
    GtkWidget* panel = shown_panel(5, 3, 2000, 500, 2000);
    ASSERT_NE(panel, nullptr);
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    const int cx = gtk_widget_get_allocated_width(panel) / 2;
    const int cy = gtk_widget_get_allocated_height(panel) / 2;
    // The levels seen, in 8-bit alpha steps, while rising and while falling.
    std::set<int> rising;
    std::set<int> falling;
    int peak = 0;
    ASSERT_TRUE(spin_until(
        [&] {
            if (!surface.isVisible()) {
                return true;
            }
            const int alpha =
                static_cast<int>(std::lround(window_pixel(x, xid, cx, cy).alpha * 255));
            peak = std::max(peak, alpha);
            (alpha < peak ? falling : rising).insert(alpha);
            return false;
        },
        60))
        << "the cue did not end";
    const auto between = [&](const std::set<int>& levels) {
        return std::count_if(levels.begin(), levels.end(),
                             [&](int alpha) { return alpha > 2 && alpha < peak - 2; });
    };
    std::printf("peak alpha %d; %d levels seen rising, %d falling\n", peak,
                static_cast<int>(between(rising)), static_cast<int>(between(falling)));
    EXPECT_NEAR(peak / 255.0, 0.24, 0.02);
    EXPECT_GE(between(rising), 3) << "the fade-in jumped";
    EXPECT_GE(between(falling), 3) << "the fade-out jumped";
}

TEST_F(CueWithoutAnXDisplay, TheCueIsRefusedAndNoWindowIsShown) {
    ASSERT_FALSE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));
    cue->setCallback(record);
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    ASSERT_TRUE(spin_until([] { return !gEvents.empty(); }));
    EXPECT_EQ(gEvents, (std::vector<int>{6}));
    EXPECT_FALSE(surface.isVisible());
}

}  // namespace
}  // namespace morvi

int main(int argc, char** argv) {
    // As the application does at start: the X display first, Wayland only without one.
    gdk_set_allowed_backends("x11,wayland");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
