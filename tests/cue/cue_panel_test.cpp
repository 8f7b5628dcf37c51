// The cue panel on a real X server: run under Xvfb, once beside a compositing manager, once
// beside a window manager alone and once beside a window manager and a compositing manager.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "cue/fake_screen_picture.h"
#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "scheduling/clock.h"
#include "scheduling/glib_main_queue.h"
#include "support/spin_until.h"
#include "support/window_opacity.h"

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

bool has_event(int code) {
    for (const int event : gEvents) {
        if (event == code) {
            return true;
        }
    }
    return false;
}

Display* x_display() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

struct Rgb {
    double red;
    double green;
    double blue;
};

// What the screen shows at that point, read back from the root window.
Rgb screen_pixel(int x, int y) {
    Display* display = x_display();
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        return static_cast<double>((pixel & mask) >> shift) * 255.0 /
               static_cast<double>(mask >> shift);
    };
    const Rgb rgb{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

bool near(const Rgb& a, const Rgb& b, double tolerance = 3) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

constexpr Rgb kGrey{100, 100, 100};

gboolean draw_grey(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, kGrey.red / 255, kGrey.green / 255, kGrey.blue / 255);
    cairo_paint(cr);
    return TRUE;
}

gboolean draw_plain(GtkWidget*, cairo_t* cr, gpointer colour) {
    const Rgb& rgb = *static_cast<const Rgb*>(colour);
    cairo_set_source_rgb(cr, rgb.red / 255, rgb.green / 255, rgb.blue / 255);
    cairo_paint(cr);
    return TRUE;
}

// An opaque window of one colour over the whole screen, so the panel has something known to
// blend with. `colour` must outlive the window.
GtkWidget* plain_backdrop(int width, int height, const Rgb& colour) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(draw_plain), const_cast<Rgb*>(&colour));
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_resize(GTK_WINDOW(window), width, height);
    gtk_widget_show(window);
    return window;
}

GtkWidget* grey_backdrop(int width, int height) {
    return plain_backdrop(width, height, kGrey);
}

double window_opacity(Window window) {
    return test::window_opacity(x_display(), window);
}

double luminance(const Rgb& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

// What soft focus at its peak makes of `under` (the screen, or its blurred picture): the shade
// toward the edges where `inCorner`, and the light veil over all.
Rgb soft_focus_over(const Rgb& under, int intensity, bool inCorner) {
    const CueRecipe recipe = CueRecipe::make(1, intensity, 2.0);
    const double shade = inCorner ? recipe.focusShade : 0.0;
    const double veil = recipe.focusVeil;
    const auto blend = [&](double below, double grey, double white) {
        return (below * (1 - shade) + 255 * grey * shade) * (1 - veil) + white * veil;
    };
    return {blend(under.red, kShadeGrey.red, 250), blend(under.green, kShadeGrey.green, 252),
            blend(under.blue, kShadeGrey.blue, 250)};
}

// The luminance of the whole screen, every fourth pixel of every fourth row.
std::vector<double> screen_luminance(int width, int height) {
    Display* display = x_display();
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<double> values;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            const unsigned long pixel = XGetPixel(image, x, y);
            values.push_back(luminance({static_cast<double>(pixel >> 16 & 0xff),
                                        static_cast<double>(pixel >> 8 & 0xff),
                                        static_cast<double>(pixel & 0xff)}));
        }
    }
    XDestroyImage(image);
    return values;
}

// The share of the screen whose luminance differs from `before` by at least `levels`.
double share_changed(const std::vector<double>& before, const std::vector<double>& now,
                     double levels) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
        changed += std::abs(now[i] - before[i]) >= levels ? 1 : 0;
    }
    return before.empty() ? 0.0 : static_cast<double>(changed) / static_cast<double>(before.size());
}

// Gives the first monitor (and the screen) that size, as a monitor's resolution changes.
void set_monitor_size(int width, int height) {
    Display* display = x_display();
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    RRMode mode = 0;
    for (int i = 0; i < resources->nmode; ++i) {
        if (static_cast<int>(resources->modes[i].width) == width &&
            static_cast<int>(resources->modes[i].height) == height) {
            mode = resources->modes[i].id;
        }
    }
    if (mode == 0) {
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo info{};
        info.width = static_cast<unsigned>(width);
        info.height = static_cast<unsigned>(height);
        info.name = name.data();
        info.nameLength = static_cast<unsigned>(name.size());
        mode = XRRCreateMode(display, root, &info);
        XRRAddOutputMode(display, resources->outputs[0], mode);
    }
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
    const bool growing = width > DisplayWidth(display, 0) || height > DisplayHeight(display, 0);
    if (growing) {
        XRRSetScreenSize(display, root, width, height, DisplayWidthMM(display, 0),
                         DisplayHeightMM(display, 0));
    }
    XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode,
                     crtc->rotation, resources->outputs, 1);
    if (!growing) {
        XRRSetScreenSize(display, root, width, height, DisplayWidthMM(display, 0),
                         DisplayHeightMM(display, 0));
    }
    XSync(display, False);
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
}

// The first monitor's area: the whole screen of the virtual X server.
GdkRectangle first_monitor_area() {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
    return area;
}

// The one GTK window of this process that the test did not make.
GtkWidget* panel_window(std::initializer_list<GtkWidget*> made_by_the_test) {
    GtkWidget* panel = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (std::find(made_by_the_test.begin(), made_by_the_test.end(), item->data) ==
            made_by_the_test.end()) {
            panel = GTK_WIDGET(item->data);
        }
    }
    g_list_free(windows);
    return panel;
}

// How many rectangles make the window's shape of this kind (ShapeInput, ShapeBounding).
int shape_rectangles(Window window, int kind) {
    int count = -1;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(x_display(), window, kind, &count, &ordering);
    if (rectangles != nullptr) {
        XFree(rectangles);
    }
    return count;
}

// Whether `upper` lies above `lower` among the root window's children.
bool stacked_above(Window upper, Window lower) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x_display(), DefaultRootWindow(x_display()), &root, &parent, &children,
                   &count) == 0) {
        return false;
    }
    // Bottom to top.
    int upper_at = -1;
    int lower_at = -1;
    for (unsigned i = 0; i < count; ++i) {
        upper_at = children[i] == upper ? static_cast<int>(i) : upper_at;
        lower_at = children[i] == lower ? static_cast<int>(i) : lower_at;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return lower_at >= 0 && upper_at > lower_at;
}

class CuePanel : public ::testing::Test {
  protected:
    CuePanel() { gEvents.clear(); }

    GlibMainQueue ui;
    SystemClock clock;
    GtkCueSurface surface{clock};
    std::shared_ptr<NativeCue> cue = NativeCue::create(ui, clock, surface, [] { return false; });
};

using CuePanelComposited = CuePanel;
using CuePanelWithWindowManager = CuePanel;

TEST_F(CuePanelComposited, TintsTheScreenWhileACueRunsAndLetsClicksThrough) {
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(spin_until([&] { return gdk_screen_is_composited(screen) != FALSE; }))
        << "no compositing manager came up";
    const GdkRectangle area = first_monitor_area();
    const int cx = area.width / 2;
    const int cy = area.height / 2;
    GtkWidget* backdrop = grey_backdrop(area.width, area.height);
    ASSERT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), kGrey); }));

    cue->setCallback(record);
    // Colour wash at intensity 3: light lavender at alpha 0.24, held until cancelled, so that the
    // checks below happen during the hold however late a busy machine paints it.
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    const Rgb tinted{kGrey.red * 0.76 + 190 * 0.24, kGrey.green * 0.76 + 174 * 0.24,
                     kGrey.blue * 0.76 + 214 * 0.24};
    ASSERT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), tinted); }))
        << "the screen under the panel is not tinted";
    EXPECT_TRUE(near(screen_pixel(0, 0), tinted));
    EXPECT_TRUE(near(screen_pixel(area.width - 1, area.height - 1), tinted));
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));

    GtkWidget* panel = panel_window({backdrop});
    ASSERT_NE(panel, nullptr);
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x_display(), xid, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.depth, 32);
    EXPECT_EQ(attributes.width, area.width);
    EXPECT_EQ(attributes.height, area.height);
    EXPECT_EQ(shape_rectangles(xid, ShapeInput), 0);

    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(XGetWindowAttributes(x_display(), xid, &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), kGrey); }));

    gtk_widget_destroy(backdrop);
}

TEST_F(CuePanelComposited, AGradientStyleShowsOnceItsImageIsDrawnAndAgainAtOnce) {
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(spin_until([&] { return gdk_screen_is_composited(screen) != FALSE; }))
        << "no compositing manager came up";
    const GdkRectangle area = first_monitor_area();
    GtkWidget* backdrop = grey_backdrop(area.width, area.height);
    ASSERT_TRUE(
        spin_until([&] { return near(screen_pixel(area.width / 2, area.height / 2), kGrey); }));

    cue->setCallback(record);
    // Vignette at intensity 3: dark lavender at alpha 0.48 in the corners, the centre clear.
    const Rgb corner{kGrey.red * 0.52 + 143 * 0.48, kGrey.green * 0.52 + 122 * 0.48,
                     kGrey.blue * 0.52 + 174 * 0.48};
    for (std::uint64_t revision = 1; revision <= 2; ++revision) {
        cue->show(0, 3, 2.0, 100, 4000, 100, revision);
        ASSERT_TRUE(spin_until([&] { return near(screen_pixel(0, 0), corner, 4); }))
            << "cue " << revision << ": the corners are not tinted";
        EXPECT_TRUE(near(screen_pixel(area.width / 2, area.height / 2), kGrey));
        // The far corner differs a little from the first: a fade painted late on a busy machine
        // may bring the one within reach before the other.
        EXPECT_TRUE(spin_until(
            [&] { return near(screen_pixel(area.width - 1, area.height - 1), corner, 4); }));
        cue->cancel();
        ASSERT_TRUE(spin_until([] { return has_event(4); }));
        gEvents.clear();
    }
    gtk_widget_destroy(backdrop);
}

TEST_F(CuePanelComposited, FadesInFromNothing) {
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(spin_until([&] { return gdk_screen_is_composited(screen) != FALSE; }))
        << "no compositing manager came up";
    const GdkRectangle area = first_monitor_area();
    GtkWidget* backdrop = grey_backdrop(area.width, area.height);
    const int cx = area.width / 2;
    const int cy = area.height / 2;
    ASSERT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), kGrey); }));

    cue->setCallback(record);
    // A colour wash fading in over 30 s is, a fraction of a second in, not yet to be seen.
    const gint64 shown_at = g_get_monotonic_time();
    cue->show(5, 3, 2.0, 30000, 0, 100, 1);
    ASSERT_TRUE(spin_until([] { return has_event(2); }));
    GtkWidget* panel = panel_window({backdrop});
    ASSERT_NE(panel, nullptr);
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    ASSERT_TRUE(spin_until([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x_display(), xid, &attributes) &&
               attributes.map_state == IsViewable;
    }));
    spin_until([] { return false; }, 0.3);
    // The fade eases in, so it lies below the straight line from nothing to its peak (the blue
    // channel moves most: 0.24 of 214 - 100). A busy machine gets here later, the fade further.
    const Rgb seen = screen_pixel(cx, cy);
    const double elapsed = static_cast<double>(g_get_monotonic_time() - shown_at) / 1e6;
    const double reached = 0.24 * (214 - kGrey.blue) * elapsed / 30.0;
    std::printf("%.2f s into the fade: blue %.1f over the grey\n", elapsed, seen.blue - kGrey.blue);
    EXPECT_TRUE(near(seen, kGrey, std::max(1.0, reached)));
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    gtk_widget_destroy(backdrop);
}

// Only catches a hang: taking and filtering a full-screen picture can take seconds on a busy
// machine.
constexpr double kPictureWait = 90;

// Soft focus over plain screens: the shade toward the edges shows on white, the veil on black,
// and the middle is never darkened.
TEST_F(CuePanelComposited, SoftFocusChangesAQuarterOfAWhiteAGreyAndABlackScreen) {
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(spin_until([&] { return gdk_screen_is_composited(screen) != FALSE; }))
        << "no compositing manager came up";
    const GdkRectangle area = first_monitor_area();
    static constexpr Rgb kWhite{255, 255, 255};
    static constexpr Rgb kMidGrey{128, 128, 128};
    static constexpr Rgb kBlack{0, 0, 0};
    const struct {
        const char* backdrop;
        const Rgb* colour;
        int intensity;
        double levels;  // a quarter of the screen changes by at least this much
    } cases[] = {
        {"white", &kWhite, 2, 16},      {"white", &kWhite, 1, 8},  {"white", &kWhite, 3, 16},
        {"mid grey", &kMidGrey, 2, 10}, {"black", &kBlack, 2, 16},
    };
    std::uint64_t revision = 0;
    for (const auto& c : cases) {
        GtkWidget* backdrop = plain_backdrop(area.width, area.height, *c.colour);
        ASSERT_TRUE(spin_until([&] {
            return near(screen_pixel(area.width / 2, area.height / 2), *c.colour) &&
                   near(screen_pixel(0, 0), *c.colour);
        }));
        const std::vector<double> before = screen_luminance(area.width, area.height);
        gEvents.clear();
        cue->setCallback(record);
        cue->show(1, c.intensity, 2.0, 100, 30000, 100, ++revision);
        // The peak: the window fully opaque, and the screen showing it so, the corner shaded and
        // veiled, the middle veiled.
        const Rgb corner = soft_focus_over(*c.colour, c.intensity, true);
        const Rgb middle = soft_focus_over(*c.colour, c.intensity, false);
        ASSERT_TRUE(spin_until([&] {
            GtkWidget* panel = panel_window({backdrop});
            return panel != nullptr && gtk_widget_get_window(panel) != nullptr &&
                   window_opacity(GDK_WINDOW_XID(gtk_widget_get_window(panel))) == 1.0 &&
                   near(screen_pixel(0, 0), corner, 4) &&
                   near(screen_pixel(area.width / 2, area.height / 2), middle, 1.5);
        })) << c.backdrop
            << ", strength " << c.intensity << ": the cue never reached its peak";
        const double share =
            share_changed(before, screen_luminance(area.width, area.height), c.levels);
        std::printf("soft focus %d over %s: %.0f %% of the screen changes by %.0f levels\n",
                    c.intensity, c.backdrop, share * 100, c.levels);
        EXPECT_GE(share, 0.25) << c.backdrop << ", strength " << c.intensity;
        // Nothing darker in the middle than the backdrop.
        EXPECT_GE(luminance(screen_pixel(area.width / 2, area.height / 2)),
                  luminance(*c.colour) - 1)
            << c.backdrop;
        cue->cancel();
        ASSERT_TRUE(spin_until([] { return has_event(4); }));
        gtk_widget_destroy(backdrop);
    }
}

// A picture of one colour all over.
CueImage plain_picture(int width, int height, Rgb colour) {
    CueImage picture{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                     cairo_surface_destroy};
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, colour.red / 255, colour.green / 255, colour.blue / 255);
    cairo_paint(cr);
    cairo_destroy(cr);
    return picture;
}

// A cue panel on the GTK surface and the real main context, taking its pictures of the screen
// from `pictures`.
struct PanelOverPictures {
    explicit PanelOverPictures(std::shared_ptr<ScreenPicture> pictures, CuePictureWait wait = {})
        : surface{clock, {std::move(pictures), true, wait}} {}

    GlibMainQueue ui;
    SystemClock clock;
    GtkCueSurface surface;
    std::shared_ptr<NativeCue> cue = NativeCue::create(ui, clock, surface, [] { return false; });
};

// A panel that can take pictures of the screen (a fake one, of a plain green).
class CuePanelWithPicture : public ::testing::Test {
  protected:
    static constexpr Rgb kPictured{40, 160, 80};

    CuePanelWithPicture() { gEvents.clear(); }

    GdkRectangle area = first_monitor_area();
    std::shared_ptr<FakeScreenPicture> pictures = std::make_shared<FakeScreenPicture>(
        [](const CueScreen& asked) { return plain_picture(asked.width, asked.height, kPictured); });
    PanelOverPictures panel{pictures};
    const std::shared_ptr<NativeCue>& cue = panel.cue;
};

using CuePanelCompositedWithPicture = CuePanelWithPicture;

TEST_F(CuePanelCompositedWithPicture, ShowsTheFilteredPictureBeneathTheVeilAndLetsItGoAtTheEnd) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }))
        << "no compositing manager came up";
    GtkWidget* backdrop = grey_backdrop(area.width, area.height);
    // The screen is read in device pixels: on a HiDPI screen, scale times the monitor's area.
    const int scale =
        gdk_monitor_get_scale_factor(gdk_display_get_monitor(gdk_display_get_default(), 0));
    const CueScreen monitor{area.x * scale, area.y * scale, area.width * scale,
                            area.height * scale};
    const int cx = monitor.width / 2;
    const int cy = monitor.height / 2;
    const int far_x = monitor.width - 1;
    const int far_y = monitor.height - 1;
    ASSERT_TRUE(spin_until([&] {
        return near(screen_pixel(cx, cy), kGrey) && near(screen_pixel(far_x, far_y), kGrey);
    }));
    cue->setCallback(record);

    // Soft focus at strength 2: the plain picture (a blur keeps it plain) under the veil, and the
    // shade in the corners, over the grey the screen really shows; over the whole monitor, so that
    // a backdrop drawn at the wrong scale shows in the far corner.
    const Rgb pictured = soft_focus_over(kPictured, 2, false);
    const Rgb pictured_corner = soft_focus_over(kPictured, 2, true);
    cue->show(1, 2, 2.0, 100, 30000, 100, 1);
    ASSERT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), pictured, 4); }, kPictureWait))
        << "the picture does not show: " << screen_pixel(cx, cy).red << " "
        << screen_pixel(cx, cy).green << " " << screen_pixel(cx, cy).blue;
    const Rgb far = screen_pixel(far_x, far_y);
    EXPECT_TRUE(near(far, pictured_corner, 4))
        << "the far corner shows " << far.red << " " << far.green << " " << far.blue;
    EXPECT_EQ(pictures->areas(), std::vector<CueScreen>{monitor});

    // A cue replacing it with the same filter keeps the picture instead of picturing the panel.
    cue->show(1, 2, 2.0, 100, 30000, 100, 2);
    spin_until([] { return false; }, 0.3);
    EXPECT_TRUE(near(screen_pixel(cx, cy), pictured, 4));
    EXPECT_EQ(pictures->areas().size(), 1u);

    // One with another filter goes without: the veil of desaturate over the real screen.
    cue->show(2, 2, 2.0, 100, 30000, 100, 3);
    const Rgb veiled{kGrey.red * 0.978 + 250 * 0.022, kGrey.green * 0.978 + 252 * 0.022,
                     kGrey.blue * 0.978 + 250 * 0.022};
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), veiled); }))
        << "a picture without its filter stayed";
    EXPECT_EQ(pictures->areas().size(), 1u);

    // Once a cue has ended its picture is gone: the next one takes a new one.
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), kGrey); }));
    cue->show(1, 2, 2.0, 100, 30000, 100, 4);
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), pictured, 4); }, kPictureWait));
    EXPECT_EQ(pictures->areas().size(), 2u);
    gEvents.clear();
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    gtk_widget_destroy(backdrop);
}

// Takes its first picture only once let go, of red; every later one at once, of green.
class HeldScreenPicture final : public ScreenPicture {
  public:
    HeldScreenPicture(CueImage first, CueImage later)
        : first_{std::move(first)}, later_{std::move(later)} {}

    CueImage take(const CueScreen&) override {
        std::unique_lock lock{mutex_};
        if (takes_++ > 0) {
            return later_;
        }
        changed_.wait(lock, [this] { return letGo_; });
        firstReturned_ = true;
        return first_;
    }
    void letGo() {
        const std::lock_guard lock{mutex_};
        letGo_ = true;
        changed_.notify_all();
    }
    bool firstReturned() const {
        const std::lock_guard lock{mutex_};
        return firstReturned_;
    }
    // Whether the first picture is being taken: until then a cue giving its picture up leaves
    // the held one to whichever cue takes next.
    bool firstBegun() const {
        const std::lock_guard lock{mutex_};
        return takes_ > 0;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    CueImage first_;
    CueImage later_;
    int takes_ = 0;
    bool letGo_ = false;
    bool firstReturned_ = false;
};

// A picture that arrives once its cue has ended is dropped, not shown in a later cue.
TEST(CuePanelCompositedWithHeldPicture, APictureArrivingAfterItsCueEndedIsDropped) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    const GdkRectangle area = first_monitor_area();
    const auto pictures =
        std::make_shared<HeldScreenPicture>(plain_picture(area.width, area.height, {255, 0, 0}),
                                            plain_picture(area.width, area.height, {0, 255, 0}));
    PanelOverPictures panel{pictures};
    const auto& cue = panel.cue;
    gEvents.clear();
    cue->setCallback(record);
    const int cx = area.width / 2;
    const int cy = area.height / 2;
    // Green under the veil of soft focus at strength 2.
    const Rgb green{250 * 0.09, 255 * 0.91 + 252 * 0.09, 250 * 0.09};

    cue->show(1, 2, 2.0, 100, 30000, 100, 1);
    ASSERT_TRUE(spin_until([&] { return has_event(2) && pictures->firstBegun(); }));
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    cue->show(1, 2, 2.0, 100, 30000, 100, 2);
    ASSERT_TRUE(spin_until([&] { return near(screen_pixel(cx, cy), green, 4); }, kPictureWait))
        << "the second cue's picture does not show";
    pictures->letGo();
    ASSERT_TRUE(spin_until([&] { return pictures->firstReturned(); }));
    spin_until([] { return false; }, 0.5);
    EXPECT_TRUE(near(screen_pixel(cx, cy), green, 4)) << "the ended cue's picture came back";
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return gEvents.back() == 4; }));
}

// A soft-focus cue over the grey screen whose green picture is held until let go: what the middle
// of the screen shows with the picture beneath the veil and without it.
struct HeldPictureCue {
    explicit HeldPictureCue(CuePictureWait wait)
        : area{first_monitor_area()},
          pictures{
              std::make_shared<HeldScreenPicture>(plain_picture(area.width, area.height, kGreen),
                                                  plain_picture(area.width, area.height, kGreen))},
          panel{pictures, wait},
          backdrop{grey_backdrop(area.width, area.height)} {}
    ~HeldPictureCue() { gtk_widget_destroy(backdrop); }
    HeldPictureCue(const HeldPictureCue&) = delete;
    HeldPictureCue& operator=(const HeldPictureCue&) = delete;

    Rgb middle() const { return screen_pixel(area.width / 2, area.height / 2); }
    // Once the screen shows the grey, a cue fading in over `fadeInMs`.
    bool show(double fadeInMs, double holdMs = 30000, double fadeOutMs = 100) {
        if (!spin_until([&] { return near(middle(), kGrey); })) {
            return false;
        }
        gEvents.clear();
        panel.cue->setCallback(record);
        panel.cue->show(1, 2, 2.0, fadeInMs, holdMs, fadeOutMs, 1);
        return true;
    }
    bool end() {
        panel.cue->cancel();
        return spin_until([] { return has_event(4); });
    }

    static constexpr Rgb kGreen{40, 160, 80};
    GdkRectangle area;
    std::shared_ptr<HeldScreenPicture> pictures;
    PanelOverPictures panel;
    GtkWidget* backdrop;
    Rgb pictured = soft_focus_over(kGreen, 2, false);
    Rgb veiled = soft_focus_over(kGrey, 2, false);
};

// However long the screen takes to be read, the cue stays at level 0 (nothing of it on screen, so
// that the picture cannot hold it), and then rises with its picture beneath the veil: no frame
// shows the veil without the picture.
TEST(CuePanelCompositedWithHeldPicture, TheCueWaitsAtLevelZeroForItsPictureAndRisesWithIt) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    HeldPictureCue held{{60, 60}};
    ASSERT_TRUE(held.show(1500));
    GtkWidget* panel = nullptr;
    ASSERT_TRUE(spin_until([&] {
        panel = panel_window({held.backdrop});
        XWindowAttributes attributes;
        return has_event(2) && panel != nullptr && gtk_widget_get_window(panel) != nullptr &&
               XGetWindowAttributes(x_display(), GDK_WINDOW_XID(gtk_widget_get_window(panel)),
                                    &attributes) &&
               attributes.map_state == IsViewable;
    }));
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    // A while of frames with the picture still being taken.
    double highest = 0;
    spin_until(
        [&] {
            highest = std::max(highest, window_opacity(xid));
            return false;
        },
        0.3);
    EXPECT_EQ(highest, 0.0) << "the cue rose before its picture was taken";
    EXPECT_TRUE(near(held.middle(), kGrey));

    held.pictures->letGo();
    // Every reading that has moved from the grey shows the picture: its green stands out from its
    // red by more than the screen has moved (the veil alone over grey would lift all three alike).
    int moved = 0;
    ASSERT_TRUE(spin_until(
        [&] {
            const Rgb seen = held.middle();
            const double away =
                std::max({std::abs(seen.red - kGrey.red), std::abs(seen.green - kGrey.green),
                          std::abs(seen.blue - kGrey.blue)});
            if (away > 6) {
                ++moved;
                EXPECT_GT(seen.green - seen.red, away)
                    << "the veil without its picture: " << seen.red << " " << seen.green << " "
                    << seen.blue;
            }
            return near(seen, held.pictured, 4);
        },
        kPictureWait))
        << "the cue never reached its picture";
    std::printf("%d readings on the way up\n", moved);
    EXPECT_TRUE(held.end());
}

// A picture still being taken when the short wait is over is given up: the cue rises with its
// veil alone, and the picture, once taken, never shows.
TEST(CuePanelCompositedWithHeldPicture, APictureLongerThanTheWaitIsGivenUp) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    HeldPictureCue held{{}};
    ASSERT_TRUE(held.show(100));
    ASSERT_TRUE(spin_until([&] { return near(held.middle(), held.veiled, 1.5); }))
        << "the cue did not rise without its picture";
    held.pictures->letGo();
    ASSERT_TRUE(spin_until([&] { return held.pictures->firstReturned(); }));
    spin_until([] { return false; }, 0.5);
    EXPECT_TRUE(near(held.middle(), held.veiled, 1.5)) << "the given-up picture came";
    EXPECT_TRUE(held.end());
}

// A cue replacing one still held at level 0 for its picture, of which nothing shows yet, takes a
// picture of its own when it wants another (here a stronger blur) instead of going without.
TEST(CuePanelCompositedWithHeldPicture, ACueReplacingAHeldOneTakesItsOwnPicture) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    HeldPictureCue held{{60, 60}};
    ASSERT_TRUE(held.show(100));
    ASSERT_TRUE(spin_until([&] { return has_event(2) && held.pictures->firstBegun(); }));
    held.panel.cue->show(1, 2, 4.0, 100, 30000, 100, 2);
    EXPECT_TRUE(spin_until([&] { return near(held.middle(), held.pictured, 4); }, kPictureWait))
        << "the replacing cue went without its picture";
    held.pictures->letGo();
    EXPECT_TRUE(held.end());
}

// A cue held for its picture past the time its timeline alone would take still runs the whole of
// it once the picture comes: the fade-out runs to its end, never cut by the safety timer.
TEST(CuePanelCompositedWithHeldPicture, AHeldCueRunsItsFadeOutToItsEnd) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    HeldPictureCue held{{60, 60}};
    // 0.1 s in, 0.2 s at the peak, 0.3 s out: without its hold, ended by 1.1 s at the latest.
    ASSERT_TRUE(held.show(100, 200, 300));
    ASSERT_TRUE(spin_until([] { return has_event(2); }));
    const auto asked = std::chrono::steady_clock::now();
    spin_until([&] { return std::chrono::steady_clock::now() - asked > std::chrono::seconds(2); });
    EXPECT_FALSE(has_event(4)) << "the cue ended while held for its picture";
    held.pictures->letGo();
    ASSERT_TRUE(spin_until([&] { return near(held.middle(), held.pictured, 4); }, kPictureWait))
        << "the cue never reached its picture";
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_TRUE(has_event(3)) << "not ended by its frames";
    EXPECT_FALSE(has_event(7)) << "ended by the safety timer";
}

// Lines of black word-like marks on white, as a page of text shows.
void draw_text_page(cairo_t* cr, int width, int height) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 4; y < height; y += 14) {
        for (int x = 3 + (y / 14) % 5; x < width; x += 7) {
            if ((x / 7 + y / 14) % 6 != 0) {  // a gap between words
                cairo_rectangle(cr, x, y, 4, 2 + (x + y) % 7);
            }
        }
    }
    cairo_fill(cr);
}

gboolean draw_text_backdrop(GtkWidget* widget, cairo_t* cr, gpointer) {
    draw_text_page(cr, gtk_widget_get_allocated_width(widget),
                   gtk_widget_get_allocated_height(widget));
    return TRUE;
}

// The variance of the Laplacian of the luminance in the middle half of the screen: how much fine
// detail it shows.
double fine_detail(int width, int height) {
    Display* display = x_display();
    const int left = width / 4;
    const int top = height / 4;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width / 2, height / 2,
                              AllPlanes, ZPixmap);
    const auto at = [&](int x, int y) {
        const unsigned long pixel = XGetPixel(image, x, y);
        return luminance({static_cast<double>(pixel >> 16 & 0xff),
                          static_cast<double>(pixel >> 8 & 0xff),
                          static_cast<double>(pixel & 0xff)});
    };
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = 1; y < height / 2 - 1; ++y) {
        for (int x = 1; x < width / 2 - 1; ++x) {
            const double laplacian =
                at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) - 4 * at(x, y);
            sum += laplacian;
            squares += laplacian * laplacian;
            ++count;
        }
    }
    XDestroyImage(image);
    const double mean = sum / count;
    return squares / count - mean * mean;
}

// Soft focus over a page of text, with a picture of that page: the fine detail falls by far more
// than the veil alone would lower it.
TEST(CuePanelCompositedWithTextPicture, SoftFocusBlursTheFineDetailOfAPageOfText) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    const GdkRectangle area = first_monitor_area();
    CueImage page{cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.width, area.height),
                  cairo_surface_destroy};
    cairo_t* cr = cairo_create(page.get());
    draw_text_page(cr, area.width, area.height);
    cairo_destroy(cr);
    cairo_surface_flush(page.get());
    GtkWidget* backdrop = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_app_paintable(backdrop, TRUE);
    g_signal_connect(backdrop, "draw", G_CALLBACK(draw_text_backdrop), nullptr);
    gtk_window_move(GTK_WINDOW(backdrop), 0, 0);
    gtk_window_resize(GTK_WINDOW(backdrop), area.width, area.height);
    gtk_widget_show(backdrop);
    ASSERT_TRUE(spin_until([&] {
        return fine_detail(area.width, area.height) > 0 &&
               near(screen_pixel(area.width / 2, 0), Rgb{255, 255, 255});
    }));
    const double before = fine_detail(area.width, area.height);

    PanelOverPictures panel{
        std::make_shared<FakeScreenPicture>([&](const CueScreen&) { return page; })};
    const auto& cue = panel.cue;
    gEvents.clear();
    cue->setCallback(record);
    cue->show(1, 2, 2.7, 100, 30000, 100, 1);
    double now = before;
    const bool blurred = spin_until(
        [&] {
            now = fine_detail(area.width, area.height);
            return now <= 0.6 * before;
        },
        kPictureWait);
    std::printf("soft focus 2 over text: the fine detail falls by %.1f %% (%.1f to %.1f)\n",
                100 * (1 - now / before), before, now);
    EXPECT_TRUE(blurred) << "the fine detail fell only by " << 100 * (1 - now / before) << " %";
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    gtk_widget_destroy(backdrop);
}

// Styles that only tint the screen never take a picture.
TEST_F(CuePanelCompositedWithPicture, TintingStylesTakeNoPicture) {
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }));
    cue->setCallback(record);
    std::uint64_t revision = 0;
    for (const int style : {0, 3, 5}) {
        gEvents.clear();
        cue->show(style, 2, 2.0, 100, 30000, 100, ++revision);
        ASSERT_TRUE(spin_until([] { return has_event(2); }));
        cue->cancel();
        ASSERT_TRUE(spin_until([] { return has_event(4); }));
    }
    EXPECT_TRUE(pictures->areas().empty());
}

// A window the user raises during a cue must not cover it: the panel stays on top until it fades.
TEST_F(CuePanelWithWindowManager, AWindowRaisedDuringTheHoldDoesNotCoverTheCue) {
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(spin_until([&] {
        return gdk_screen_is_composited(screen) != FALSE &&
               std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
    })) << "no window manager and compositing manager came up";
    const GdkRectangle area = first_monitor_area();
    GtkWidget* backdrop = grey_backdrop(area.width, area.height);
    ASSERT_TRUE(
        spin_until([&] { return near(screen_pixel(area.width / 2, area.height / 2), kGrey); }));

    // Another window, opaque grey like the backdrop and not managed by the window manager, so
    // that a raise takes it straight to the top; it lies below the panel until it is raised.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(draw_grey), nullptr);
    gtk_window_move(GTK_WINDOW(window), 100, 100);
    gtk_window_resize(GTK_WINDOW(window), 300, 300);
    gtk_widget_show(window);
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(window));
    ASSERT_TRUE(spin_until([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x_display(), xid, &attributes) &&
               attributes.map_state == IsViewable;
    }));

    cue->setCallback(record);
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    const Rgb tinted{kGrey.red * 0.76 + 190 * 0.24, kGrey.green * 0.76 + 174 * 0.24,
                     kGrey.blue * 0.76 + 214 * 0.24};
    ASSERT_TRUE(
        spin_until([&] { return near(screen_pixel(area.width / 2, area.height / 2), tinted); }));
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(x_display(), xid, DefaultRootWindow(x_display()), 150, 150, &x, &y,
                          &child);
    GtkWidget* panel = panel_window({backdrop, window});
    ASSERT_NE(panel, nullptr);
    const Window panel_xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    gchar* raise = g_strdup_printf("xdotool windowraise %lu", xid);
    ASSERT_TRUE(g_spawn_command_line_sync(raise, nullptr, nullptr, nullptr, nullptr));
    g_free(raise);
    // xdotool has ended: the server has taken the raise. The panel raises itself again at its
    // next frame, and the compositor then paints it over the window.
    EXPECT_TRUE(spin_until([&] { return stacked_above(panel_xid, xid); }))
        << "the raised window stays above the cue";
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(x, y), tinted); }))
        << "the raised window covers the cue";
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));

    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(x, y), kGrey); }));
    gtk_widget_destroy(window);
    gtk_widget_destroy(backdrop);
}

// Light lavender, the colour wash's colour, as the band shows it: opaque.
constexpr Rgb kLavender{190, 174, 214};
// Dark lavender, the band of the vignette, the glow, soft focus and desaturate.
constexpr Rgb kDarkLavender{143, 122, 174};

// A screen without a compositing manager, beside a window manager: the cue is an opaque band.
class CuePanelWithoutCompositor : public CuePanel {
  protected:
    void SetUp() override {
        ASSERT_TRUE(spin_until([] {
            return std::string(gdk_x11_screen_get_window_manager_name(gdk_screen_get_default())) !=
                   "unknown";
        })) << "no window manager came up";
        ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
        gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
        backdrop = grey_backdrop(area.width, area.height);
        ASSERT_TRUE(spin_until([&] { return near(screen_pixel(middleX(), middleY()), kGrey); }));
        cue->setCallback(record);
    }
    void TearDown() override {
        if (compositor != 0) {
            stopCompositor();
        }
        if (backdrop != nullptr) {
            gtk_widget_destroy(backdrop);
        }
    }

    int middleX() const { return area.width / 2; }
    int middleY() const { return area.height / 2; }

    // Starts a compositing manager beside the test and waits until the screen knows of it.
    void startCompositor() {
        gchar* argv[] = {g_strdup("xcompmgr"), nullptr};
        const bool started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                           nullptr, &compositor, nullptr);
        g_free(argv[0]);
        ASSERT_TRUE(started);
        ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }))
            << "the compositing manager did not come up";
    }
    void stopCompositor() {
        kill(compositor, SIGTERM);
        waitpid(compositor, nullptr, 0);
        g_spawn_close_pid(compositor);
        compositor = 0;
        ASSERT_TRUE(spin_until([] { return !gdk_screen_is_composited(gdk_screen_get_default()); }))
            << "the compositing manager's end went unnoticed";
    }
    // The screen shows these colours at the left edge and in the middle, both in one frame.
    bool shows(const Rgb& edge, const Rgb& middle) {
        return spin_until([&] {
            return near(screen_pixel(1, middleY()), edge) &&
                   near(screen_pixel(middleX(), middleY()), middle);
        });
    }
    // The full band of intensity 3 is 4.5 % of the shorter side: 36 pixels on 1280 × 800.
    int fullBand() const { return (std::min(area.width, area.height) * 45 + 500) / 1000; }

    // Colour wash at intensity 3 over the grey, where a compositing manager blends it.
    static constexpr Rgb kTinted{kGrey.red * 0.76 + 190 * 0.24, kGrey.green * 0.76 + 174 * 0.24,
                                 kGrey.blue * 0.76 + 214 * 0.24};

    GdkRectangle area{};
    GtkWidget* backdrop = nullptr;
    GPid compositor = 0;
};

TEST_F(CuePanelWithoutCompositor, DrawsAnOpaqueBandAlongTheEdgesAndLeavesTheMiddleAlone) {
    // Colour wash at intensity 3, held: the band at its full width.
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    const int inside = fullBand() - 2;
    const struct {
        int x;
        int y;
        Rgb expected;
    } points[] = {
        {0, 0, kLavender},
        {inside, middleY(), kLavender},
        {area.width - 1, area.height - 1, kLavender},
        {middleX(), 1, kLavender},
        {area.width - 1 - inside, middleY(), kLavender},
        {middleX(), area.height - 1 - inside, kLavender},
        {fullBand() + 2, middleY(), kGrey},
        {middleX(), fullBand() + 2, kGrey},
        {middleX(), middleY(), kGrey},
        {area.width - 3 - fullBand(), area.height - 3 - fullBand(), kGrey},
    };
    // Every point as expected at once: the band's frame is on the screen.
    const bool shown = spin_until([&] {
        return std::all_of(std::begin(points), std::end(points),
                           [](const auto& p) { return near(screen_pixel(p.x, p.y), p.expected); });
    });
    EXPECT_TRUE(shown) << "the screen does not show the band";
    for (const auto& p : points) {
        EXPECT_TRUE(near(screen_pixel(p.x, p.y), p.expected)) << "at " << p.x << ", " << p.y;
    }
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));

    GtkWidget* panel = panel_window({backdrop});
    ASSERT_NE(panel, nullptr);
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(panel));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x_display(), xid, &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.width, area.width);
    EXPECT_EQ(attributes.height, area.height);
    EXPECT_EQ(shape_rectangles(xid, ShapeInput), 0);
    EXPECT_GT(shape_rectangles(xid, ShapeBounding), 0);

    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(spin_until([&] {
        return near(screen_pixel(0, 0), kGrey) && near(screen_pixel(inside, middleY()), kGrey);
    })) << "the band stayed after the cue";
}

TEST_F(CuePanelWithoutCompositor, StartsAsANarrowBandEarlyInAFadeIn) {
    // A fade-in over 30 s stays below a quarter of the level for seconds: the first step.
    cue->show(5, 3, 2.0, 30000, 0, 100, 1);
    const int quarter = fullBand() / 4;
    ASSERT_TRUE(spin_until([&] { return near(screen_pixel(quarter - 2, middleY()), kLavender); }))
        << "no narrow band at the left edge";
    EXPECT_TRUE(near(screen_pixel(quarter + 2, middleY()), kGrey));
    EXPECT_TRUE(near(screen_pixel(fullBand() - 2, middleY()), kGrey));
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_TRUE(spin_until([&] { return near(screen_pixel(0, 0), kGrey); }));
}

// A compositing manager started and stopped while the panel lives: each cue follows the screen.
TEST_F(CuePanelWithoutCompositor, TheNextCueFollowsACompositingManagerThatStartsAndStops) {
    const auto showAndCancel = [&](std::uint64_t revision, const Rgb& edge, const Rgb& middle) {
        gEvents.clear();
        cue->show(5, 3, 2.0, 100, 30000, 100, revision);
        EXPECT_TRUE(shows(edge, middle)) << "cue " << revision;
        cue->cancel();
        ASSERT_TRUE(spin_until([] { return has_event(4); }));
        EXPECT_TRUE(shows(kGrey, kGrey)) << "cue " << revision << " stayed";
    };
    showAndCancel(1, kLavender, kGrey);
    startCompositor();
    showAndCancel(2, kTinted, kTinted);
    stopCompositor();
    showAndCancel(3, kLavender, kGrey);
}

// A cue on screen changes its way at once: left translucent on a screen that lost its compositing
// manager, its window would darken the whole screen.
TEST_F(CuePanelWithoutCompositor, ACueOnScreenChangesItsWayWithTheCompositingManager) {
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    EXPECT_TRUE(shows(kLavender, kGrey)) << "no band";
    startCompositor();
    EXPECT_TRUE(shows(kTinted, kTinted)) << "the band stayed beside a compositing manager";
    stopCompositor();
    EXPECT_TRUE(shows(kLavender, kGrey)) << "no band once the compositing manager has gone";
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
    EXPECT_TRUE(shows(kGrey, kGrey));
}

// The soft-focus band is lavender: seen on a white screen and on a black one.
TEST_F(CuePanelWithoutCompositor, TheSoftFocusBandStandsApartFromWhiteAndBlack) {
    cue->show(1, 2, 2.0, 100, 30000, 100, 1);
    ASSERT_TRUE(shows(kDarkLavender, kGrey)) << "no lavender band";
    const double band = luminance(screen_pixel(1, middleY()));
    EXPECT_GE(255 - band, 40);
    EXPECT_GE(band, 40);
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
}

// The monitor's resolution changes during a cue: the band follows its new edges.
TEST_F(CuePanelWithoutCompositor, TheBandFollowsTheMonitorsNewSize) {
    int event = 0;
    int error = 0;
    ASSERT_TRUE(XRRQueryExtension(x_display(), &event, &error)) << "the server lacks RandR";
    const int fullWidth = area.width;
    const int fullHeight = area.height;
    const int width = fullWidth * 4 / 5;
    const int height = fullHeight * 4 / 5;
    cue->show(5, 3, 2.0, 100, 30000, 100, 1);
    const int inside = fullBand() - 2;
    ASSERT_TRUE(spin_until([&] {
        return near(screen_pixel(fullWidth - 1 - inside, middleY()), kLavender) &&
               near(screen_pixel(middleX(), fullHeight - 1 - inside), kLavender);
    })) << "no band at the monitor's edges";

    set_monitor_size(width, height);
    const int band = (std::min(width, height) * 45 + 500) / 1000;
    const bool followed = spin_until([&] {
        return near(screen_pixel(width - 2, height / 2), kLavender) &&
               near(screen_pixel(width / 2, height - 2), kLavender) &&
               near(screen_pixel(width - band - 3, height / 2), kGrey) &&
               near(screen_pixel(width / 2, height - band - 3), kGrey);
    });
    set_monitor_size(fullWidth, fullHeight);
    EXPECT_TRUE(followed) << "the band kept its right and bottom edges";
    EXPECT_TRUE(spin_until([&] {
        return near(screen_pixel(fullWidth - 1 - inside, middleY()), kLavender) &&
               near(screen_pixel(middleX(), fullHeight - 1 - inside), kLavender);
    })) << "the band did not grow back with the monitor";
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));
    cue->cancel();
    ASSERT_TRUE(spin_until([] { return has_event(4); }));
}

}  // namespace
}  // namespace morvi
