// What a soft-focus cue costs on a real X server with a compositing manager: the cue's start on
// the UI thread, how long after it the blurred picture of the screen is on screen, and the
// process's memory before and after ten cues. Prints figures; run it on a virtual X server
// beside a compositing manager (README, "Building by hand").
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "cue/x11_screen_picture.h"
#include "scheduling/clock.h"
#include "scheduling/glib_main_queue.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace morvi {
namespace {

using Seconds = std::chrono::duration<double>;
using Steady = std::chrono::steady_clock;

std::vector<int> gEvents;

void record(std::int32_t code, double, double) {
    gEvents.push_back(code);
}

bool spin_until(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = Steady::now() + Seconds(seconds);
    while (!done()) {
        if (Steady::now() > deadline) {
            return false;
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(1000);
    }
    return true;
}

// The resident memory of this process, in MiB.
double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

// The grey level of the screen at that point, read back from the root window.
int screen_grey(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return -1;
    }
    const auto grey = static_cast<int>((XGetPixel(image, 0, 0) >> 8) & 0xff);
    XDestroyImage(image);
    return grey;
}

// Black on the left half of the screen, white on the right: a blur shows beside the middle.
gboolean draw_halves(GtkWidget* widget, cairo_t* cr, gpointer) {
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width / 2, height);
    cairo_fill(cr);
    return TRUE;
}

int run() {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
        std::fprintf(stderr, "cue_panel_bench: needs an X display\n");
        return 2;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));

    GtkWidget* backdrop = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_app_paintable(backdrop, TRUE);
    g_signal_connect(backdrop, "draw", G_CALLBACK(draw_halves), nullptr);
    gtk_window_move(GTK_WINDOW(backdrop), 0, 0);
    gtk_window_resize(GTK_WINDOW(backdrop), width, height);
    gtk_widget_show(backdrop);
    // Just right of the edge: white until the blur brings some of the black over.
    const int x = width / 2 + 1;
    const int y = height / 2;
    if (!spin_until([&] { return screen_grey(display, x, y) == 255; })) {
        std::fprintf(stderr, "cue_panel_bench: the backdrop did not show\n");
        return 1;
    }

    GlibMainQueue ui;
    SystemClock clock;
    GtkCueSurface surface{
        clock, {make_x11_screen_picture(display), x_server_holds_window_pixels(display)}};
    const std::shared_ptr<NativeCue> cue =
        NativeCue::create(ui, clock, surface, [] { return false; });
    cue->setCallback(record);

    const double before = resident_mib();
    double after_first = 0;
    std::vector<double> starts;
    std::vector<double> pictures;
    for (int revision = 1; revision <= 10; ++revision) {
        gEvents.clear();
        // No fade in: the panel is at its peak at once, so the screen changes beside the edge
        // only when the blurred picture arrives. Started from the loop, on the UI thread.
        Steady::time_point started;
        double start_ms = 0;
        ui.async([&, revision] {
            started = Steady::now();
            cue->show(1, 2, 2.7, 0, 2000, 100, static_cast<std::uint64_t>(revision));
            start_ms = Seconds(Steady::now() - started).count() * 1000;
        });
        if (!spin_until([] { return !gEvents.empty(); })) {
            std::fprintf(stderr, "cue_panel_bench: cue %d did not start\n", revision);
            return 1;
        }
        starts.push_back(start_ms);
        const bool blurred = spin_until([&] { return screen_grey(display, x, y) < 235; }, 5);
        pictures.push_back(blurred ? Seconds(Steady::now() - started).count() * 1000 : NAN);
        if (!spin_until(
                [] { return std::find(gEvents.begin(), gEvents.end(), 4) != gEvents.end(); })) {
            std::fprintf(stderr, "cue_panel_bench: cue %d did not end\n", revision);
            return 1;
        }
        if (revision == 1) {
            after_first = resident_mib();
        }
    }
    const double after = resident_mib();

    std::sort(starts.begin(), starts.end());
    std::sort(pictures.begin(), pictures.end());
    std::printf("screen %d x %d, soft focus at strength 2, ten cues\n", width, height);
    std::printf("cue start on the UI thread: median %.2f ms, longest %.2f ms (goal <= 4 ms)\n",
                starts[starts.size() / 2], starts.back());
    std::printf(
        "blurred picture on screen after the start: median %.0f ms, longest %.0f ms "
        "(goal <= 150 ms at 2560 x 1440)\n",
        pictures[pictures.size() / 2], pictures.back());
    std::printf(
        "memory: %.1f MiB before, %.1f MiB after the first cue, %.1f MiB after ten "
        "(goal: within 5 MB of before the ten)\n",
        before, after_first, after);
    gtk_widget_destroy(backdrop);
    return 0;
}

}  // namespace
}  // namespace morvi

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    return morvi::run();
}
