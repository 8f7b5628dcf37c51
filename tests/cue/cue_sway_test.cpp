// The cue in a sway session (headless, without input devices), where it lies on the compositor's
// overlay layer: a click with no cue reaches the window below, native Wayland or X11 (through
// Xwayland), and so does a click during the native cue or through the web renderer's overlay; the
// native cue shows on the output and fades through several levels. Usage:
//   with_sway.sh [--no-x] morvi_cue_sway_test --gtest_filter=...

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "fw/gtk/overlay_layer.h"
#include "overlay/overlay_layer.h"
#include "scheduling/clock.h"
#include "scheduling/glib_main_queue.h"
#include "support/spin_until.h"

namespace morvi {
namespace {

// Sway, Xwayland and the helper programs start slowly beside a full test run.
bool spin_until(const std::function<bool()>& done) {
    return test::spin_until(done, 30);
}

std::vector<int> gEvents;

void record(std::int32_t code, double, double) {
    gEvents.push_back(code);
}

// A helper program, spoken to through its standard input and heard through its standard output
// line by line.
class Helper {
  public:
    explicit Helper(const std::vector<std::string>& command, const char* backend = nullptr) {
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        gchar** environment = g_get_environ();
        if (backend != nullptr) {
            environment = g_environ_setenv(environment, "GDK_BACKEND", backend, TRUE);
        }
        GError* error = nullptr;
        started_ = g_spawn_async_with_pipes(nullptr, argv.data(), environment,
                                            G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                            &in_, &out_, nullptr, &error) != FALSE;
        g_strfreev(environment);
        if (error != nullptr) {
            ADD_FAILURE() << "cannot start " << command[0] << ": " << error->message;
            g_error_free(error);
        }
        if (started_) {
            fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Helper() {
        // Ended and waited for, so that its windows are gone before the next case begins.
        if (started_) {
            close(in_);
            close(out_);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            g_spawn_close_pid(pid_);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    void say(const std::string& line) const {
        const std::string text = line + "\n";
        EXPECT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // How often it has said `line` so far.
    int said(const std::string& line) {
        char buffer[256];
        ssize_t count = 0;
        while (started_ && (count = read(out_, buffer, sizeof buffer)) > 0) {
            heard_.append(buffer, static_cast<std::size_t>(count));
        }
        int times = 0;
        for (std::size_t at = 0; (at = heard_.find(line + "\n", at)) != std::string::npos;
             at += line.size()) {
            ++times;
        }
        return times;
    }

  private:
    bool started_ = false;
    GPid pid_{};
    int in_ = -1;
    int out_ = -1;
    std::string heard_;
};

struct Rgb {
    int red = -1;
    int green = -1;
    int blue = -1;
    bool operator==(const Rgb&) const = default;
};

// What the output shows at (x, y), as the compositor has composed it; none when grim fails.
Rgb output_pixel(int x, int y) {
    const std::string area = std::to_string(x) + "," + std::to_string(y) + " 1x1";
    GError* error = nullptr;
    GSubprocess* grim = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "grim", "-g",
                                         area.c_str(), "-t", "ppm", "-", nullptr);
    if (grim == nullptr) {
        ADD_FAILURE() << "grim: " << error->message;
        g_error_free(error);
        return {};
    }
    GBytes* picture = nullptr;
    const bool taken =
        g_subprocess_communicate(grim, nullptr, nullptr, &picture, nullptr, nullptr) != FALSE &&
        g_subprocess_get_successful(grim) != FALSE;
    g_object_unref(grim);
    Rgb pixel;
    gsize length = 0;
    // The picture's last three bytes are its one pixel's.
    const auto* data = picture != nullptr
                           ? static_cast<const unsigned char*>(g_bytes_get_data(picture, &length))
                           : nullptr;
    if (taken && length >= 3) {
        pixel = {data[length - 3], data[length - 2], data[length - 1]};
    }
    if (picture != nullptr) {
        g_bytes_unref(picture);
    }
    return pixel;
}

// How far a pixel lies from the click target's white.
int off_white(const Rgb& pixel) {
    return 3 * 255 - pixel.red - pixel.green - pixel.blue;
}

// The levels seen between none and the peak.
int levels_between(const std::set<int>& levels, int peak) {
    int count = 0;
    for (const int level : levels) {
        count += level > 2 && level < peak - 2 ? 1 : 0;
    }
    return count;
}

struct WindowCase {
    const char* name;
    const char* backend;  // the click target's GDK backend
};

void PrintTo(const WindowCase& window, std::ostream* out) {
    *out << window.name;
}

class CueOverSway : public ::testing::TestWithParam<WindowCase> {
  protected:
    CueOverSway() { gEvents.clear(); }

    // Places a white window of the case's kind under a virtual pointer and clicks it once with
    // nothing over it, the control; false when that fails.
    bool windowBelowTakesAClick() {
        GdkDisplay* display = gdk_display_get_default();
        if (!overlay_layer_supported()) {
            ADD_FAILURE() << "GTK does not run on sway's layer-shell";
            return false;
        }
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, 0), &area);
        // In the output's left half, which the window below keeps when a second one tiles
        // beside it; the output is looked at away from the pointer, which the compositor draws
        // into it.
        point = std::to_string(area.x + area.width / 4) + " " +
                std::to_string(area.y + area.height / 2);
        lx = area.x + area.width / 4;
        ly = area.y + area.height / 4;
        pointer = std::make_unique<Helper>(std::vector<std::string>{
            MORVI_VIRTUAL_POINTER, std::to_string(area.width), std::to_string(area.height)});
        if (!spin_until([&] { return pointer->said("ready") == 1; })) {
            ADD_FAILURE() << "no virtual pointer";
            return false;
        }
        target = std::make_unique<Helper>(std::vector<std::string>{MORVI_CLICK_TARGET},
                                          GetParam().backend);
        if (!spin_until([&] { return output_pixel(lx, ly) == Rgb{255, 255, 255}; })) {
            ADD_FAILURE() << "the window does not show";
            return false;
        }
        return clickReaches(1, "a click with no cue is lost");
    }

    // Clicks the window below; whether it has had `clicks` clicks then.
    bool clickReaches(int clicks, const char* failure) {
        pointer->say(point);
        if (!spin_until([&] { return pointer->said("clicked") == clicks; })) {
            ADD_FAILURE() << "the virtual pointer did not click";
            return false;
        }
        const bool reached = spin_until([&] { return target->said("click") == clicks; });
        EXPECT_TRUE(reached) << failure;
        return reached;
    }

    std::string point;  // where the pointer clicks
    int lx = 0;         // where the output is looked at
    int ly = 0;
    std::unique_ptr<Helper> pointer;
    std::unique_ptr<Helper> target;

    GlibMainQueue ui;
    SystemClock clock;
    // As the engine gives it on Wayland: no pictures of the screen.
    GtkCueSurface surface{clock, {}};
    std::shared_ptr<NativeCue> cue = NativeCue::create(ui, clock, surface, [] { return false; });
};

TEST_P(CueOverSway, ClicksReachTheWindowBelowAndTheCueFadesOnTheOutput) {
    ASSERT_TRUE(windowBelowTakesAClick());

    // A first short cue: the one watched is shown again in the panel's window, which must let
    // clicks through each time it is shown.
    cue->setCallback(record);
    cue->show(5, 3, 2.0, 50, 50, 50, 1);
    ASSERT_TRUE(spin_until([] { return gEvents.size() >= 4; })) << "the first cue did not end";
    gEvents.clear();

    // A colour wash at strength 3, fading in and out over two seconds each.
    cue->show(5, 3, 2.0, 2000, 4000, 2000, 1);
    std::set<int> rising;
    int peak = 0;
    ASSERT_TRUE(spin_until([&] {
        const int level = off_white(output_pixel(lx, ly));
        peak = std::max(peak, level);
        rising.insert(level);
        return surface.level() >= 1.0 && level == peak && level > 0;
    })) << "the cue did not rise on the output";
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2}));

    clickReaches(2, "a click during the cue is lost");
    EXPECT_GT(surface.level(), 0.0) << "the cue had gone before the click";

    std::set<int> falling;
    int last = -1;
    ASSERT_TRUE(spin_until([&] {
        last = off_white(output_pixel(lx, ly));
        falling.insert(last);
        return !surface.isVisible() && last == 0;
    })) << "the cue did not leave the output: "
        << last << (surface.isVisible() ? " visible" : " hidden");
    EXPECT_EQ(gEvents, (std::vector<int>{1, 2, 3, 4}));
    std::printf("peak %d off white; %d levels seen rising, %d falling\n", peak,
                levels_between(rising, peak), levels_between(falling, peak));
    EXPECT_GT(peak, 20) << "the cue is not seen on the output";
    EXPECT_GE(levels_between(rising, peak), 3) << "the fade-in jumped";
    EXPECT_GE(levels_between(falling, peak), 3) << "the fade-out jumped";
}

// The web renderer's overlay window, shown by the application's window host (its test probe,
// whose main window tiles beside the window below), painted translucent by its page: a click
// reaches the window below each time it shows.
TEST_P(CueOverSway, ClicksPassTheWebOverlayEachTimeItShows) {
    ASSERT_TRUE(windowBelowTakesAClick());
    Helper host{{MORVI_WINDOW_PROBE}, "wayland,x11"};
    ASSERT_TRUE(spin_until([&] { return host.said("ready") == 1; })) << "the host did not start";
    ASSERT_TRUE(spin_until([&] {
        return host.said(R"(report hint-overlay {"check":"loaded","value":null})") == 1;
    })) << "the overlay's page did not load";
    host.say(R"x(emit hint-overlay probe:paint "rgba(120, 60, 200, 0.5)")x");
    ASSERT_TRUE(spin_until([&] { return host.said("done emit") == 1; }));
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE("shown " + std::to_string(shown) + " times");
        host.say("show hint-overlay");
        ASSERT_TRUE(spin_until([&] {
            return output_pixel(lx, ly) != Rgb{255, 255, 255};
        })) << "the overlay is not seen on the output";
        clickReaches(1 + shown, "a click through the overlay is lost");
        host.say("hide hint-overlay");
        ASSERT_TRUE(spin_until([&] {
            return output_pixel(lx, ly) == Rgb{255, 255, 255};
        })) << "the overlay did not leave the output";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, CueOverSway,
                         ::testing::Values(WindowCase{"native_wayland_window", "wayland"},
                                           WindowCase{"x11_window", "x11"}),
                         [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace morvi

int main(int argc, char** argv) {
    // As the application chooses at start.
    gdk_set_allowed_backends(morvi::fw::display_backends().c_str());
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
