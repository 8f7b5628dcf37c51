// Cues through both renderers on an X display: the test runs under with_xvfb.sh and
// dbus-run-session, CueApp beside a compositing manager, CueAppWithoutCompositor beside a window
// manager alone.
// Usage: morvi_cue_integration <probe>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/x_display.h"

// Last: X11's macros would clash with the headers above.
#include <X11/Xutil.h>

namespace morvi::test {
namespace {

using nlohmann::json;

std::string probe_program;

class CueApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-cue-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        // Without a compositing manager every cue goes to the engine's panel: the probe starts
        // once the screen is as the test expects it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (x_.composited() != composited_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(x_.composited(), composited_) << "the compositing manager";
        probe_ = std::make_unique<ProbeProcess>(probe_program, home_.string());
        ASSERT_TRUE(probe_->await("ready"));
        ASSERT_TRUE(report("loaded")) << "the overlay page has loaded";
    }

    void TearDown() override {
        probe_.reset();
        std::filesystem::remove_all(home_);
    }

    // The overlay page's next report of this check: its value.
    std::optional<json> report(const std::string& check) {
        const std::string prefix = "report hint-overlay ";
        while (const std::optional<std::string> line = probe_->await(prefix)) {
            const json call = json::parse(line->substr(prefix.size()));
            if (call.at("check") == check) {
                return call.at("value");
            }
        }
        return std::nullopt;
    }

    std::uint64_t show(const std::string& renderer) {
        probe_->send("cue " + renderer + " soft-focus");
        const std::optional<std::string> shown = probe_->await("shown ");
        EXPECT_TRUE(shown);
        return shown ? std::stoull(shown->substr(6)) : 0;
    }

    Window overlay_window() {
        return x_.find(std::filesystem::path(probe_program).filename().string(), "Morvi Hinweis");
    }

    std::filesystem::path home_;
    std::unique_ptr<ProbeProcess> probe_;
    XDisplay x_;
    bool composited_ = true;
};

TEST_F(CueApp, TheEnginesPanelShowsANativeCueAndTakesItDownAgain) {
    const std::uint64_t revision = show("native");
    const std::string rev = std::to_string(revision);

    EXPECT_TRUE(probe_->await("log rev=" + rev + " show renderer=native style=soft-focus"));
    for (const char* code : {"1", "2", "3", "4"}) {
        EXPECT_TRUE(probe_->await(std::string("cue ") + code + " " + rev)) << "cue event " << code;
    }
    for (const std::string& line : probe_->lines()) {
        EXPECT_NE(line, "cue 6 " + rev) << "the compositing manager makes the panel available";
    }
    EXPECT_FALSE(x_.mapped(overlay_window())) << "the overlay page is not involved";
}

TEST_F(CueApp, TheOverlayPageIsDrivenThroughItsLevelsAndHiddenWithAReset) {
    const std::uint64_t revision = show("web");
    const std::optional<json> hint = report("visual-hint");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->at("revision"), revision);

    // Levels rise from 0 to exactly 1, then fall to exactly 0, all for this cue, in order.
    std::vector<double> levels;
    while (levels.empty() || levels.back() != 0.0 || levels.size() < 3) {
        const std::optional<json> level = report("level");
        ASSERT_TRUE(level) << "after " << levels.size() << " levels";
        EXPECT_EQ(level->at("revision"), revision);
        levels.push_back(level->at("level").get<double>());
        if (levels.size() == 2) {
            EXPECT_TRUE(x_.mapped(overlay_window())) << "shown while the level rises";
        }
    }
    const auto peak = std::find(levels.begin(), levels.end(), 1.0);
    ASSERT_NE(peak, levels.end());
    EXPECT_TRUE(std::is_sorted(levels.begin(), peak + 1));
    EXPECT_TRUE(std::is_sorted(peak, levels.end(), std::greater<>()));
    // About 50 steps each way over 800 ms on an idle machine (the step itself is shown on virtual
    // time by the fades' unit test); a busy one wakes the fade later and makes fewer, but a fade
    // is never a jump.
    const auto between = [](auto from, auto to) {
        return std::count_if(from, to, [](double level) { return level > 0.0 && level < 1.0; });
    };
    std::cout << "overlay levels: " << (peak - levels.begin()) << " up, "
              << (levels.end() - peak - 1) << " down\n";
    EXPECT_GE(between(levels.begin(), peak), 2) << "the level rises in steps";
    EXPECT_GE(between(peak, levels.end()), 2) << "the level falls in steps";

    const std::optional<json> reset = report("reset");
    ASSERT_TRUE(reset);
    EXPECT_EQ(*reset, revision);
    EXPECT_TRUE(probe_->await("log rev=" + std::to_string(revision) + " hide reason=complete"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (x_.mapped(overlay_window()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(x_.mapped(overlay_window()));
}

class CueAppWithoutCompositor : public CueApp {
  protected:
    CueAppWithoutCompositor() { composited_ = false; }
};

// Whether two pixels along the screen's left edge, halfway down, show this colour.
bool left_edge_shows(Display* display, unsigned long rgb) {
    const int screen = DefaultScreen(display);
    XImage* image = XGetImage(display, RootWindow(display, screen), 0,
                              DisplayHeight(display, screen) / 2, 2, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    const bool shows =
        (XGetPixel(image, 0, 0) & 0xffffff) == rgb && (XGetPixel(image, 1, 0) & 0xffffff) == rgb;
    XDestroyImage(image);
    return shows;
}

// Without a compositing manager the overlay page cannot tint the screen: every cue, the
// settings' sample with the web renderer chosen as well, is the engine panel's band.
TEST_F(CueAppWithoutCompositor, EveryCueIsTheEnginePanelsBandAlongTheEdges) {
    constexpr unsigned long kLightLavender = 0xbeaed6;
    for (const std::string renderer : {"web", "native"}) {
        probe_->send("cue " + renderer + " color-wash");
        const std::optional<std::string> shown = probe_->await("shown ");
        ASSERT_TRUE(shown) << renderer;
        const std::string rev = shown->substr(6);

        bool seen = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            seen = left_edge_shows(x_.handle(), kLightLavender);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(seen) << renderer << ": no band at the screen's edge";

        EXPECT_TRUE(probe_->await("log rev=" + rev + " show renderer=native style=color-wash"))
            << renderer;
        for (const char* code : {"1", "2", "3", "4"}) {
            EXPECT_TRUE(probe_->await(std::string("cue ") + code + " " + rev))
                << renderer << ": cue event " << code;
        }
        const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (left_edge_shows(x_.handle(), kLightLavender) &&
               std::chrono::steady_clock::now() < gone_by) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(left_edge_shows(x_.handle(), kLightLavender))
            << renderer << ": the band stayed after the cue";
    }
    for (const std::string& line : probe_->lines()) {
        EXPECT_NE(line.rfind("cue 6 ", 0), 0u) << "the panel reported itself unavailable";
        EXPECT_NE(line.rfind("morvi: the native cue panel cannot show cues", 0), 0u);
        EXPECT_NE(line.rfind("report hint-overlay {\"check\":\"visual-hint\"", 0), 0u)
            << "the overlay page was sent a cue";
    }
    EXPECT_FALSE(x_.mapped(overlay_window())) << "the overlay page is not involved";
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: morvi_cue_integration <probe>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    return RUN_ALL_TESTS();
}
