// The cue panel in a Wayland session (a headless weston): through XWayland when there is an X
// display, as the application chooses at start; refused when there is none. Usage:
//   with_weston.sh [--no-x] morvi_cue_wayland_session_test --gtest_filter=...

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "platform/clock.h"
#include "platform/glib_main_queue.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace morvi {
namespace {

std::vector<int> gEvents;

void record(std::int32_t code, double, double) {
    gEvents.push_back(code);
}

bool spin_until(const std::function<bool()>& done, double seconds = 20) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
    while (!done()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
    return true;
}

class CueInAWaylandSession : public ::testing::Test {
  protected:
    CueInAWaylandSession() { gEvents.clear(); }

    GlibMainQueue ui;
    SystemClock clock;
    GtkCueSurface surface{clock};
    std::shared_ptr<NativeCue> cue = NativeCue::create(ui, clock, surface, [] { return false; });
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
