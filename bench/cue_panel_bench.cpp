// What a soft-focus cue costs on a real X server with a compositing manager: the cue's start on
// the UI thread, how long after it the cue's first frame above level 0 and the blurred picture of
// the screen are on screen, quiet and with every core busy, whether the blur rises with the level
// under load, and the process's memory before and after ten cues. Prints figures; run it on a
// virtual X server beside a compositing manager (README, "Building by hand").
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
#include "support/busy_cores.h"
#include "support/window_opacity.h"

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

// The cue's level: the opacity the compositing manager gives the panel; 0 without the panel.
double panel_opacity(Display* display, GtkWidget* panel) {
    if (panel == nullptr || gtk_widget_get_window(panel) == nullptr ||
        !gtk_widget_get_visible(panel)) {
        return 0;
    }
    return test::window_opacity(display, GDK_WINDOW_XID(gtk_widget_get_window(panel)));
}

// The one window of this process that is not the backdrop.
GtkWidget* panel_window(GtkWidget* backdrop) {
    GtkWidget* panel = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        panel = item->data != backdrop ? GTK_WIDGET(item->data) : panel;
    }
    g_list_free(windows);
    return panel;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

double longest(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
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
        clock, {make_x11_screen_picture(display), x_server_holds_window_pixels(display), {}}};
    const std::shared_ptr<NativeCue> cue =
        NativeCue::create(ui, clock, surface, [] { return false; });
    cue->setCallback(record);

    // Just right of the edge at the cue's peak, with the blurred picture beneath the veil.
    int blurred_grey = 0;
    // One cue: from its request on the UI thread until it has ended, the panel's level and the
    // screen beside the edge read as often as they can be.
    struct Course {
        double start_ms = 0;          // the request on the UI thread
        double first_frame_ms = NAN;  // the first frame above level 0
        double blurred_ms = NAN;      // the screen beside the edge blurred
        double largest_jump = 0;      // of the blur's share between two readings
        double jump_level = 0;        // the level at that jump
        double jump_gap_ms = 0;       // the time between the two readings
        int darkest = 255;            // beside the edge
    };
    int revision = 0;
    const auto run_cue = [&](double fade_in_ms) {
        Course course;
        gEvents.clear();
        Steady::time_point started;
        ++revision;
        ui.async([&] {
            started = Steady::now();
            cue->show(1, 2, 2.7, fade_in_ms, 1500, 100, static_cast<std::uint64_t>(revision));
            course.start_ms = Seconds(Steady::now() - started).count() * 1000;
        });
        double last_share = 0;
        double last_ms = 0;
        const bool ended = spin_until(
            [&] {
                if (std::find(gEvents.begin(), gEvents.end(), 4) != gEvents.end()) {
                    return true;
                }
                if (gEvents.empty()) {
                    return false;
                }
                const double level = panel_opacity(display, panel_window(backdrop));
                const int grey = screen_grey(display, x, y);
                const double ms = Seconds(Steady::now() - started).count() * 1000;
                if (level > 0 && std::isnan(course.first_frame_ms)) {
                    course.first_frame_ms = ms;
                }
                course.darkest = std::min(course.darkest, grey);
                if (grey < 235 && std::isnan(course.blurred_ms)) {
                    course.blurred_ms = ms;
                }
                if (blurred_grey > 0) {
                    const double share =
                        std::clamp((255.0 - grey) / (255.0 - blurred_grey), 0.0, 1.0);
                    // Readings further apart say more of this thread's turns than of the cue.
                    if (ms - last_ms <= 100 && share - last_share > course.largest_jump) {
                        course.largest_jump = share - last_share;
                        course.jump_level = level;
                        course.jump_gap_ms = ms - last_ms;
                    }
                    last_share = share;
                    last_ms = ms;
                }
                return false;
            },
            30);
        if (!ended) {
            std::fprintf(stderr, "cue_panel_bench: cue %d did not end\n", revision);
        }
        return course;
    };

    const double before = resident_mib();
    double after_first = 0;
    std::printf("screen %d x %d, soft focus at strength 2\n", width, height);
    // At its peak at once (no fade in): the screen changes beside the edge only when the blurred
    // picture is there.
    for (const bool busy : {false, true}) {
        const std::unique_ptr<test::BusyCores> load =
            busy ? std::make_unique<test::BusyCores>() : nullptr;
        std::vector<double> starts;
        std::vector<double> first_frames;
        std::vector<double> pictures;
        int without_picture = 0;
        int darkest = 255;
        for (int i = 0; i < 10; ++i) {
            const Course course = run_cue(0);
            darkest = std::min(darkest, course.darkest);
            starts.push_back(course.start_ms);
            first_frames.push_back(course.first_frame_ms);
            if (std::isnan(course.blurred_ms)) {
                ++without_picture;
            } else {
                pictures.push_back(course.blurred_ms);
            }
            if (!busy && i == 0) {
                after_first = resident_mib();
            }
        }
        const char* how = busy ? "every core busy" : "quiet";
        std::printf("%s, ten cues without a fade in:\n", how);
        std::printf(
            "  cue start on the UI thread: median %.2f ms, longest %.2f ms, the first %.2f ms "
            "(goal <= 4 ms)\n",
            median(starts), longest(starts), starts.front());
        std::printf(
            "  first frame above level 0 after the request: median %.0f ms, longest %.0f ms "
            "(goal quiet <= 150 ms at 2560 x 1440)\n",
            median(first_frames), longest(first_frames));
        std::printf(
            "  blurred look after the request: median %.0f ms, longest %.0f ms, %d cues "
            "without it (goal quiet <= 250 ms at 2560 x 1440)\n",
            median(pictures), longest(pictures), without_picture);
        if (!busy) {
            blurred_grey = darkest;
        }
    }
    const double after = resident_mib();

    // With the fade a user sees: the blur's share must rise with the level, never jump in at a
    // high one.
    {
        const test::BusyCores load;
        std::vector<double> jumps;
        double worst_level = 0;
        double worst_gap = 0;
        double worst = 0;
        for (int i = 0; i < 10; ++i) {
            const Course course = run_cue(650);
            jumps.push_back(course.largest_jump);
            if (course.largest_jump > worst) {
                worst = course.largest_jump;
                worst_level = course.jump_level;
                worst_gap = course.jump_gap_ms;
            }
        }
        std::printf(
            "every core busy, ten cues fading in over 650 ms: largest step of the blur "
            "between two readings at most 100 ms apart: median %.0f %%, worst %.0f %% at level "
            "%.2f, %.0f ms after the "
            "reading before (goal: no pop, a step of more than half the blur at a level above "
            "0.5)\n",
            median(jumps) * 100, worst * 100, worst_level, worst_gap);
    }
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
