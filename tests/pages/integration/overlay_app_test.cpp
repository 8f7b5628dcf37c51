// The cue overlay page in the application under Xvfb with a compositing manager: cues requested
// through the cue controller with the web renderer show the overlay window over a two-coloured
// screen, tint it, and are hidden again. A screenshot of each style at its peak is kept.
// Usage: morvi_overlay_integration <probe> <artefact folder>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backdrop.h"
#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/test_tools.h"
#include "main/fw/integration/x_display.h"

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
    // The probe is ready once its windows are made; the X server may learn of them later.
    Window main = 0;
    ASSERT_TRUE(eventually([&] {
        main = window("Morvi");
        return main != 0 && x_.mapped(main);
    }));
    ASSERT_TRUE(main_page_booted());
    ASSERT_TRUE(main_page_settings_taken());
    probe_->send("hide-main");
    ASSERT_TRUE(probe_->await("done hide-main"));
    ASSERT_TRUE(eventually([&] { return !x_.mapped(main); }));
    const Window overlay = window("Morvi Hinweis");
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
        // The strongest styles move the backdrop by about 160 (the grey shade in a corner of soft
        // focus and desaturate); paints piling up on a window that is not cleared between them
        // cover it with 230 and more.
        EXPECT_LE(peak, 200) << "the backdrop shows through the cue";

        EXPECT_TRUE(eventually([&] { return tint(backdrop, points) == 0; }))
            << "nothing is left on the screen";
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
