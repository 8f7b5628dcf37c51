// The cue overlay page in the application under Xvfb with a compositing manager: cues requested
// through the cue controller with the web renderer show the overlay window over a two-coloured
// screen, tint it, and are hidden again. A screenshot of each style at its peak is kept. Over
// plain screens, the styles with a backdrop filter look as the native panel's do.
// Usage: morvi_overlay_integration <probe> <artefact folder>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "backdrop.h"
#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/test_tools.h"
#include "main/fw/integration/x_display.h"
#include "support/native_cue_look.h"

namespace morvi::test {
namespace {

std::string probe_program;
std::filesystem::path artefacts;

constexpr Rgb kLeft{40, 110, 190};
constexpr Rgb kRight{230, 200, 60};

struct Point {
    int x;
    int y;
};

// The patience only catches a hang: a busy machine may take many seconds for a step.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class OverlayApp : public ::testing::Test {
  protected:
    // The backdrop comes first, so that every window of the application stacks above it.
    void SetUp() override {
        backdrop_ = std::make_unique<Backdrop>(kLeft, kRight);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-overlay-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        // Without a compositing manager every cue would go to the engine's panel instead.
        ASSERT_TRUE(eventually([&] { return x_.composited(); })) << "no compositing manager";
        probe_ = std::make_unique<ProbeProcess>(probe_program, home_.string());
        ASSERT_TRUE(probe_->await("ready"));
    }

    void TearDown() override {
        probe_.reset();
        std::filesystem::remove_all(home_);
    }

    Window window(const std::string& title) {
        return x_.find(std::filesystem::path(probe_program).filename().string(), title);
    }

    // The main page switches cues on when it has booted and pushed its settings.
    bool main_page_booted() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            probe_->send("state");
            const std::optional<std::string> state = probe_->await("state ");
            if (!state || *state == "state cues=1") {
                return state.has_value();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // The main page saves its settings once the shell has taken every one of them: from then on
    // no renderer switch of its start can come after a cue and cancel it.
    bool main_page_settings_taken() {
        return eventually([&] {
            probe_->send("run localStorage.getItem('morvi.settings.v3') !== null");
            return probe_->await("value ") == "value true";
        });
    }

    // Once the main page has booted and taken its settings, its window hidden: the overlay window,
    // which each cue maps above every other.
    Window overlay_ready() {
        // The probe is ready once its windows are made; the X server may learn of them later.
        Window main = 0;
        EXPECT_TRUE(eventually([&] {
            main = window("Morvi");
            return main != 0 && x_.mapped(main);
        }));
        EXPECT_TRUE(main_page_booted());
        EXPECT_TRUE(main_page_settings_taken());
        probe_->send("hide-main");
        EXPECT_TRUE(probe_->await("done hide-main"));
        EXPECT_TRUE(eventually([&] { return !x_.mapped(main); }));
        return window("Morvi Hinweis");
    }

    // The strongest tint among the points: how far the screen there is from the backdrop.
    static int tint(Backdrop& backdrop, const std::vector<Point>& points) {
        int strongest = 0;
        for (const Point& point : points) {
            const Rgb under = point.x < backdrop.width() / 2 ? kLeft : kRight;
            strongest = std::max(strongest, distance(backdrop.pixel(point.x, point.y), under));
        }
        return strongest;
    }

    // Pixels of the row across the backdrop's edge that are neither side's colour: 0 while the
    // edge is sharp, more when something blurs it.
    static int softened(Backdrop& backdrop) {
        const std::vector<Rgb> row =
            backdrop.row(backdrop.width() / 2 - 12, backdrop.height() / 2, 24);
        int count = 0;
        for (const Rgb& pixel : row) {
            count += distance(pixel, row.front()) > 3 && distance(pixel, row.back()) > 3 ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<Backdrop> backdrop_;
    std::filesystem::path home_;
    std::unique_ptr<ProbeProcess> probe_;
    XDisplay x_;
};

TEST_F(OverlayApp, EachStyleTintsTheScreenUnderTheOverlayWhileShownAndIsHiddenAfterwards) {
    const Window overlay = overlay_ready();
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(overlay, 0u);

    Backdrop& backdrop = *backdrop_;
    const int w = backdrop.width();
    const int h = backdrop.height();
    // Corners, both halves' middles, and where the ambient glows are strongest.
    const std::vector<Point> points{
        {8, 8},         {w - 9, 8},         {8, h - 9},        {w - 9, h - 9},
        {w / 4, h / 2}, {3 * w / 4, h / 2}, {3, h * 28 / 100}, {w - 4, h * 72 / 100}};
    ASSERT_TRUE(eventually([&] { return tint(backdrop, points) == 0; }))
        << "the compositor shows the backdrop and nothing over it";
    std::filesystem::create_directories(artefacts);

    for (const std::string style : {"lavender-vignette", "soft-focus", "desaturate", "ambient-glow",
                                    "wash-focus", "color-wash"}) {
        SCOPED_TRACE(style);
        probe_->send("cue " + style);
        const std::optional<std::string> shown = probe_->await("shown ");
        ASSERT_TRUE(shown) << "the controller takes the cue";
        ASSERT_TRUE(eventually([&] { return x_.mapped(overlay); })) << "the page made it ready";
        // The main page's settings fade in over 800 ms, the probe holds for 3000 ms, then the cue
        // fades out: the screen is read until the overlay is hidden again, so that the strongest
        // tint is seen however late a busy machine lets the samples come. The screenshot is kept
        // at the hold, when two samples in a row agree.
        int peak = 0;
        int blurred = 0;
        int previous = -1;
        bool kept = false;
        ASSERT_TRUE(eventually([&] {
            const int now = tint(backdrop, points);
            if (now > peak) {
                peak = now;
                blurred = softened(backdrop);
            }
            if (!kept && now > 0 && now == previous) {
                kept = run_tool({"import", "-window", "root",
                                 (artefacts / ("overlay-" + style + ".png")).string()});
            }
            previous = now;
            return !x_.mapped(overlay);
        })) << "hidden after the cue";
        std::cout << style << ": tint " << peak << ", edge pixels softened " << blurred
                  << (kept ? "" : " (no screenshot: the screen never held still)") << '\n';
        EXPECT_GE(peak, 6) << "the screen under the overlay is tinted";
        // The strongest styles move the backdrop by about 90 (the vignette, the glows and the
        // grey shade in a corner of soft focus and desaturate); paints piling up on a window that
        // is not cleared between them cover it with 230 and more.
        EXPECT_LE(peak, 200) << "the backdrop shows through the cue";

        EXPECT_TRUE(eventually([&] { return tint(backdrop, points) == 0; }))
            << "nothing is left on the screen";
    }
}

// Soft focus, desaturate and wash-focus at their peak over white, grey and black, at each
// strength: the screen's corners, edges and middle lie within a few levels of the native panel's
// look over the same screen, and the shade deepens toward a corner without bands. A layer shown
// twice, as a transparent WebKitGTK window does with one beside a backdrop filter, darkens a white
// corner of soft focus by some 35 levels more, and makes wash-focus's lavender over black nearly
// twice as bright.
TEST_F(OverlayApp, StylesWithABackdropFilterLookAsTheNativePanelOverPlainScreens) {
    const Window overlay = overlay_ready();
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(overlay, 0u);
    constexpr Rgb kWhite{255, 255, 255};
    constexpr Rgb kGrey{128, 128, 128};
    constexpr Rgb kBlack{0, 0, 0};
    const struct {
        const char* style;
        int code;  // the native panel's
        int intensity;
        const char* backdrop;
        Rgb colour;
    } cases[] = {
        {"soft-focus", 1, 1, "white", kWhite}, {"soft-focus", 1, 3, "white", kWhite},
        {"soft-focus", 1, 2, "grey", kGrey},   {"soft-focus", 1, 3, "black", kBlack},
        {"desaturate", 2, 2, "white", kWhite}, {"desaturate", 2, 3, "black", kBlack},
        {"wash-focus", 4, 2, "white", kWhite}, {"wash-focus", 4, 2, "grey", kGrey},
        {"wash-focus", 4, 2, "black", kBlack}, {"wash-focus", 4, 1, "black", kBlack},
        {"wash-focus", 4, 3, "white", kWhite},
    };
    for (const auto& c : cases) {
        const std::string label =
            std::string(c.style) + " " + std::to_string(c.intensity) + " over " + c.backdrop;
        SCOPED_TRACE(label);
        Backdrop plain{c.colour, c.colour};
        const int w = plain.width();
        const int h = plain.height();
        const std::vector<Point> places{{0, 0},     {w - 1, h - 1}, {w / 2, 0},
                                        {0, h / 2}, {w / 4, h / 4}, {w / 2, h / 2}};
        // Every pixel from the middle to the top-left corner.
        std::vector<Point> diagonal;
        for (int x = w / 2; x >= 0; --x) {
            diagonal.push_back({x, static_cast<int>(std::lround(static_cast<double>(h) * x / w))});
        }
        // How far the screen at the places is from the plain colour.
        const auto moved = [&] {
            int furthest = 0;
            for (const Point p : places) {
                furthest = std::max(furthest, distance(plain.pixel(p.x, p.y), c.colour));
            }
            return furthest;
        };
        ASSERT_TRUE(eventually([&] { return moved() == 0; }))
            << "the screen shows the plain backdrop";
        const CueImage native =
            native_cue_look(c.code, c.intensity, w, h, c.colour.red, c.colour.green, c.colour.blue);
        ASSERT_TRUE(native);
        const std::string name =
            std::string("plain-") + c.style + "-" + std::to_string(c.intensity) + "-" + c.backdrop;
        std::filesystem::create_directories(artefacts);
        cairo_surface_write_to_png(native.get(), (artefacts / (name + "-native.png")).c_str());
        const auto native_pixel = [&](Point p) {
            const unsigned char* pixel = cairo_image_surface_get_data(native.get()) +
                                         p.y * cairo_image_surface_get_stride(native.get()) +
                                         p.x * 4;
            return Rgb{pixel[2], pixel[1], pixel[0]};  // little-endian xRGB
        };

        probe_->send("cue " + std::string(c.style) + " " + std::to_string(c.intensity));
        ASSERT_TRUE(probe_->await("shown ")) << "the controller takes the cue";
        ASSERT_TRUE(eventually([&] { return x_.mapped(overlay); })) << "the page made it ready";
        // The peak is where the corner has moved furthest and holds still; the places and the
        // diagonal are read there, and kept when the corner has not moved meanwhile.
        const auto corner_moved = [&] { return distance(plain.pixel(0, 0), c.colour); };
        int furthest = 0;
        int previous = -1;
        std::vector<Rgb> seen;
        std::vector<Rgb> slope;
        ASSERT_TRUE(eventually([&] {
            const int now = corner_moved();
            if (now > furthest && now == previous) {
                std::vector<Rgb> read_places;
                for (const Point p : places) {
                    read_places.push_back(plain.pixel(p.x, p.y));
                }
                std::vector<Rgb> read_slope;
                for (const Point p : diagonal) {
                    read_slope.push_back(plain.pixel(p.x, p.y));
                }
                if (corner_moved() == now) {
                    furthest = now;
                    seen = std::move(read_places);
                    slope = std::move(read_slope);
                    run_tool(
                        {"import", "-window", "root", (artefacts / (name + "-web.png")).string()});
                }
            }
            previous = now;
            return !x_.mapped(overlay);
        })) << "hidden after the cue";
        ASSERT_EQ(seen.size(), places.size()) << "the screen never held still at the peak";

        for (std::size_t i = 0; i < places.size(); ++i) {
            const Rgb web = seen[i];
            const Rgb expected = native_pixel(places[i]);
            std::cout << label << " at " << places[i].x << "," << places[i].y << ": web " << web.red
                      << " " << web.green << " " << web.blue << ", native " << expected.red << " "
                      << expected.green << " " << expected.blue << '\n';
            EXPECT_LE(
                std::max({std::abs(web.red - expected.red), std::abs(web.green - expected.green),
                          std::abs(web.blue - expected.blue)}),
                4)
                << "at " << places[i].x << "," << places[i].y;
        }
        // Over black the shade lightens the screen toward the corners, elsewhere it darkens it.
        const int deeper = c.colour.green == 0 ? 1 : -1;
        for (std::size_t i = 1; i < slope.size(); ++i) {
            const int change = deeper * (slope[i].green - slope[i - 1].green);
            EXPECT_TRUE(change >= -1 && change <= 2)
                << "a band of " << change << " levels at " << diagonal[i].x << "," << diagonal[i].y;
        }
        EXPECT_TRUE(eventually([&] { return moved() == 0; })) << "nothing is left on the screen";
    }
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: morvi_overlay_integration <probe> <artefact folder>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::artefacts = argv[2];
    return RUN_ALL_TESTS();
}
