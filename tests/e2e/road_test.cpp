// The whole road in the application: its test build, whose only camera is a simulated webcam,
// runs under Xvfb with a window manager, a compositing manager, a session bus with a tray watcher
// and a private sound server. A face in front of the camera gives no cue; a hand held at the
// mouth gives the native cue panel over the screen, a sound and the page's cue text, and counts
// one moment in the review; with the web renderer the next approach is drawn by the overlay page;
// the tray's quit entry ends the application with code 0 and the moments are still there after a
// restart. Beside the window manager alone, without a compositing manager, the cue and the
// settings' sample cue are a band along the screen's edges. Screenshots of each step and the time
// from the first hand-at-mouth picture to the panel on screen are kept in the artefact folder.
// Usage: morvi_e2e_road <probe> <artefact folder>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app_page.h"
#include "filmed_scene.h"
#include "main/fw/integration/desktop_view.h"
#include "main/fw/integration/probe_process.h"
#include "notifier_watcher.h"
#include "sink_input_watch.h"
#include "tray_menu.h"

namespace morvi::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string probe_program;
std::filesystem::path artefacts;
NotifierWatcher* watcher = nullptr;

constexpr std::size_t kTrayEntries = 14;
// How far a screen pixel must move to count as tinted: well above the compositor's rounding.
constexpr int kTinted = 24;

// Long enough for any step on a busy machine: the limits only catch a hang.
constexpr seconds kPatience{60};

bool eventually(const std::function<bool()>& condition, milliseconds patience = kPatience) {
    const auto deadline = Clock::now() + patience;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

// One run of the application's test build on the shared home folder, with its tray menu.
struct RunningApp {
    RunningApp(const std::filesystem::path& home, DesktopView& desktop)
        : probe(probe_program, home.string()) {
        if (!probe.await("ready")) {
            return;
        }
        if (const std::optional<NotifierItem> item = watcher->await_item(probe.pid())) {
            tray = std::make_unique<TrayMenu>(*item);
        }
        eventually([&] {
            main = desktop.titled("Morvi");
            return desktop.shown(main);
        });
        page = std::make_unique<AppPage>(probe, main);
        // The page's texts are written once it has booted.
        booted = eventually(
            [&] { return page->run("document.body.dataset.status || ''").value_or("") != ""; },
            seconds(60));
    }

    std::string status_line() {
        const std::vector<Entry> entries = tray->entries(kTrayEntries);
        return entries.empty() ? "" : entries.front().label;
    }

    bool quit_from_tray() {
        const std::vector<Entry> entries = tray->entries(kTrayEntries);
        if (entries.size() != kTrayEntries || entries.back().label != "Morvi beenden") {
            return false;
        }
        tray->click(entries.back().id);
        return true;
    }

    ProbeProcess probe;
    std::unique_ptr<TrayMenu> tray;
    Window main = 0;
    std::unique_ptr<AppPage> page;
    bool booted = false;
};

class Road : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        std::filesystem::create_directories(home_);
        scene_ = std::make_unique<FilmedScene>(root_ / "scene");
        scene_->film("empty");
        g_setenv("MORVI_SIMULATED_CAMERA_SCENE", scene_->control().c_str(), TRUE);
        std::filesystem::create_directories(artefacts);
    }

    void TearDown() override {
        app_.reset();
        std::filesystem::remove_all(root_);
    }

    void start_app() {
        app_ = std::make_unique<RunningApp>(home_, desktop_);
        ASSERT_TRUE(app_->tray) << "the application registered no tray item";
        ASSERT_TRUE(desktop_.shown(app_->main)) << "the main window was not shown";
        ASSERT_TRUE(app_->booted) << "the main page did not boot";
    }

    AppPage& page() { return *app_->page; }

    bool page_shows(const std::string& id, const std::string& text,
                    milliseconds patience = kPatience) {
        return eventually([&] { return page().text(id) == text; }, patience);
    }

    // Clicks the element until the click shows: a click that comes while the page cannot take it
    // yet (between its renderings at start-up) is lost, as it would be for a user, who clicks
    // again.
    bool click_until(const std::string& selector, const std::function<bool()>& shows) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (page().click(selector) && eventually(shows, seconds(15))) {
                return true;
            }
            std::cerr << "clicking " << selector << " again\n";
        }
        return false;
    }

    // The welcome's "Überspringen" leads to the camera step, whose "Später" puts the
    // introduction away until the next start.
    void skip_introduction() {
        ASSERT_EQ(page().text("onboardingSkip"), "Überspringen");
        ASSERT_TRUE(click_until("#onboardingSkip",
                                [&] { return page().text("onboardingSkip") == "Später"; }));
        ASSERT_TRUE(click_until("#onboardingSkip", [&] { return hidden("onboarding"); }))
            << "the introduction stayed";
    }

    bool hidden(const std::string& id) {
        return page().run("document.getElementById(" + quoted(id) + ").hidden") == "true";
    }

    bool checked(const std::string& id) {
        return page().run("document.getElementById(" + quoted(id) + ").checked") == "true";
    }

    // Whether the switch shows `on` with the action behind it done: while it runs, the page
    // disables the switch and may still show the old setting.
    bool settled(const std::string& id, bool on) {
        return page().run("(e => e.checked === " + std::string(on ? "true" : "false") +
                          " && !e.disabled)(document.getElementById(" + quoted(id) + "))") ==
               "true";
    }

    // The moments of today that the review view shows: the counts of its hour chart.
    int review_moments() {
        const std::optional<std::string> sum = page().run(
            "[...document.querySelectorAll('#hourBars .hour-slot')]"
            ".reduce((sum, slot) => sum + Number(slot.dataset.count), 0)");
        return sum ? std::atoi(sum->c_str()) : -1;
    }

    // Keeps the screen once the main page has drawn what it shows now: two animation frames on.
    void screenshot(const std::string& name) {
        page().run(
            "window.drawnForTest = false; requestAnimationFrame(() => requestAnimationFrame("
            "() => { window.drawnForTest = true; })); 1");
        eventually([&] { return page().run("window.drawnForTest") == "true"; });
        EXPECT_TRUE(DesktopView::screenshot(artefacts / (name + ".png"))) << name;
    }

    // Points near the screen's corners and edges, where every cue style tints most.
    std::vector<std::pair<int, int>> edge_points() {
        const int w = desktop_.width();
        const int h = desktop_.height();
        return {{8, 8}, {w - 9, 8}, {8, h - 9}, {w - 9, h - 9}, {w / 2, 8}, {w / 2, h - 9}};
    }

    std::vector<Rgb> screen_at(const std::vector<std::pair<int, int>>& points) {
        std::vector<Rgb> pixels;
        for (const auto& [x, y] : points) {
            pixels.push_back(desktop_.pixel(x, y));
        }
        return pixels;
    }

    // What the application's cue log holds, once diagnostics are on.
    std::string cue_log() const {
        std::string text;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_, error)) {
            if (entry.path().filename().string().starts_with("morvi-alpha-hints-")) {
                std::ifstream file(entry.path());
                text.append(std::istreambuf_iterator<char>(file), {});
            }
        }
        return text;
    }

    // Waits while the tint still grows, so that a screenshot shows the cue at its full strength.
    void await_peak_tint(const std::vector<Rgb>& before) {
        int strongest = 0;
        auto last_rise = Clock::now();
        const auto deadline = last_rise + seconds(5);
        while (Clock::now() - last_rise < milliseconds(400) && Clock::now() < deadline) {
            if (const int tint = tint_against(before); tint > strongest) {
                strongest = tint;
                last_rise = Clock::now();
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
    }

    // How far the screen now lies from what it showed before, at the strongest of the points.
    int tint_against(const std::vector<Rgb>& before) {
        const std::vector<Rgb> now = screen_at(edge_points());
        int strongest = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            strongest = std::max(strongest, distance(now[i], before[i]));
        }
        return strongest;
    }

    std::filesystem::path root_;
    std::filesystem::path home_;
    std::unique_ptr<FilmedScene> scene_;
    DesktopView desktop_{std::filesystem::path(probe_program).filename().string()};
    std::unique_ptr<RunningApp> app_;
};

TEST_F(Road, AHandAtTheMouthBecomesACueASoundAndACountedMomentThatOutlivesARestart) {
    SinkInputWatch sounds;

    // 1. A first start in German: the engine is stopped and the introduction is skipped.
    start_app();
    // The page speaks the system's language once it has asked the shell for it.
    EXPECT_TRUE(page_shows("statusChip", "Bereit")) << page().text("statusChip");
    EXPECT_EQ(page().run("document.documentElement.lang"), "de");
    EXPECT_EQ(page().text("focusTitle"), "Ein ruhiger Begleiter.");
    EXPECT_EQ(app_->status_line(), "Status: bereit");
    screenshot("01-first-start-german");
    skip_introduction();
    screenshot("02-introduction-skipped");

    // The sound cue is off until the user switches it on.
    ASSERT_TRUE(click_until("#settingsTab", [&] { return !hidden("settingsView"); }));
    if (!checked("soundToggle")) {
        ASSERT_TRUE(click_until("#soundToggle", [&] { return settled("soundToggle", true); }))
            << "the sound stayed off";
    }
    ASSERT_TRUE(click_until("#focusTab", [&] { return !hidden("focusView"); }));

    // 2. The user sits in front of the camera and starts detection; the only camera is taken.
    scene_->film("face");
    ASSERT_EQ(page().text("primaryAction"), "Kamera starten");
    ASSERT_TRUE(click_until("#primaryAction",
                            [&] { return page().text("primaryAction") != "Kamera starten"; }));
    ASSERT_TRUE(page_shows("statusChip", "Aktiv", seconds(60))) << page().text("statusChip");
    EXPECT_TRUE(eventually([&] { return app_->status_line() == "Erkennung: aktiv"; }))
        << app_->status_line();
    screenshot("03-detection-active");

    // 3. The face alone for a few seconds: no cue, no sound, no moment.
    const auto face_until = Clock::now() + seconds(4);
    while (Clock::now() < face_until) {
        ASSERT_EQ(desktop_.shown_cue_panel(), 0u) << "a cue without a hand";
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_EQ(page().run("document.body.dataset.hint"), "false");
    EXPECT_EQ(page().text("focusTitle"), "Morvi ist aufmerksam.");
    EXPECT_EQ(sounds.appeared(), 0);
    screenshot("04-face-without-cue");

    // The hand at the mouth, held: the native cue panel comes over the screen and tints it.
    const std::vector<Rgb> before = screen_at(edge_points());
    scene_->film("hand-at-mouth");
    const std::optional<Clock::time_point> delivered = scene_->await_delivery();
    ASSERT_TRUE(delivered) << "the camera did not film the hand";
    std::optional<Clock::time_point> panel_shown;
    const auto panel_deadline = Clock::now() + kPatience;
    while (!panel_shown && Clock::now() < panel_deadline) {
        if (desktop_.shown_cue_panel() != 0) {
            panel_shown = Clock::now();
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    ASSERT_TRUE(panel_shown) << "the native cue panel was not shown; the page says "
                             << page().text("focusTitle") << " / " << page().text("statusChip");
    const auto latency =
        std::chrono::duration_cast<milliseconds>(*panel_shown - *delivered).count();
    std::cout << "first hand-at-mouth picture to the cue panel on screen: " << latency << " ms\n";
    std::ofstream(artefacts / "hand-to-panel-latency.txt")
        << "first hand-at-mouth picture to the cue panel on screen: " << latency << " ms\n";
    EXPECT_TRUE(eventually([&] { return tint_against(before) > kTinted; }))
        << "the panel left the screen as it was";
    await_peak_tint(before);
    screenshot("05-native-cue");
    EXPECT_TRUE(sounds.await_more_than(0)) << "no sound reached the sound server";
    EXPECT_NE(sounds.last_listing().find("application.name = \"Morvi\""), std::string::npos)
        << sounds.last_listing();
    // The desktop's volume mixer names the stream in the interface language.
    EXPECT_NE(sounds.last_listing().find("media.name = \"Hinweiston\""), std::string::npos)
        << sounds.last_listing();
    EXPECT_TRUE(page_shows("focusTitle", "Ein Moment für dich."));
    EXPECT_EQ(page().run("document.body.dataset.hint"), "true");

    // 4. The hand leaves: the cue fades out on its own and the panel goes. Only once the engine
    // has seen the hand leave can a new approach begin: a hand back at the mouth before then is
    // the same approach, and gives no second cue.
    scene_->film("face");
    ASSERT_TRUE(eventually([&] { return desktop_.shown_cue_panel() == 0; }))
        << "the cue panel stayed";
    ASSERT_TRUE(eventually([&] { return page().run("document.body.dataset.hint") == "false"; }))
        << "the engine still sees the hand at the mouth";
    EXPECT_TRUE(eventually([&] { return tint_against(before) <= kTinted; }));
    screenshot("06-cue-faded");

    ASSERT_TRUE(click_until("#reviewTab", [&] { return !hidden("reviewView"); }));
    EXPECT_TRUE(eventually([&] { return review_moments() == 1; }))
        << "moments in the review: " << review_moments();
    EXPECT_NE(page().text("reviewSummary").find("1 erkannter Moment."), std::string::npos)
        << page().text("reviewSummary");
    screenshot("07-review-one-moment");

    // The developer view, switched on in the settings' advanced part, takes the web renderer.
    ASSERT_TRUE(click_until("#settingsTab", [&] { return !hidden("settingsView"); }));
    ASSERT_TRUE(click_until("#settingsView details.advanced > summary", [&] {
        return page().run("document.querySelector('#settingsView details.advanced').open") ==
               "true";
    }));
    ASSERT_TRUE(click_until("#developerToggle", [&] { return !hidden("developerTab"); }))
        << "developer mode stayed off";
    ASSERT_TRUE(click_until("#developerTab", [&] { return !hidden("developerView"); }));
    ASSERT_TRUE(checked("nativeCueToggle")) << "the native renderer is the default";
    ASSERT_TRUE(click_until("#nativeCueToggle", [&] { return settled("nativeCueToggle", false); }))
        << "the renderer stayed native";
    screenshot("08-developer-web-renderer");
    // The cue log tells what the shell and the overlay page did, should the cue not show.
    ASSERT_TRUE(click_until("#loggingToggle", [&] { return settled("loggingToggle", true); }));
    ASSERT_TRUE(click_until("#focusTab", [&] { return !hidden("focusView"); }));

    // A second approach is drawn by the overlay page's window instead of the panel.
    const std::vector<Rgb> before_second = screen_at(edge_points());
    scene_->film("hand-at-mouth");
    ASSERT_TRUE(scene_->await_delivery());
    Window overlay = 0;
    bool panel_seen = false;
    ASSERT_TRUE(eventually([&] {
        panel_seen = panel_seen || desktop_.shown_cue_panel() != 0;
        overlay = desktop_.titled(kOverlayTitle);
        return desktop_.shown(overlay);
    })) << "the overlay window was not shown; the page's cue flag is "
        << page().run("document.body.dataset.hint").value_or("unread") << "; the cue log:\n"
        << cue_log();
    // Read until the screen is tinted or the overlay is gone again, which tells a page that drew
    // nothing during its cue from one that is slow to show.
    const auto overlay_shown_at = Clock::now();
    int strongest = 0;
    bool overlay_gone = false;
    ASSERT_TRUE(eventually([&] {
        panel_seen = panel_seen || desktop_.shown_cue_panel() != 0;
        strongest = std::max(strongest, tint_against(before_second));
        overlay_gone = !desktop_.shown(overlay);
        return strongest > kTinted || overlay_gone;
    }));
    if (strongest > kTinted) {
        std::cout
            << "overlay window on screen to its first tinted frame: "
            << std::chrono::duration_cast<milliseconds>(Clock::now() - overlay_shown_at).count()
            << " ms\n";
    }
    EXPECT_GT(strongest, kTinted)
        << "the overlay page left the screen as it was; the overlay "
        << (overlay_gone ? "was hidden again " : "is still shown ")
        << std::chrono::duration_cast<milliseconds>(Clock::now() - overlay_shown_at).count()
        << " ms after it was first seen; the cue log:\n"
        << cue_log();
    await_peak_tint(before_second);
    screenshot("09-web-cue");
    scene_->film("face");
    EXPECT_TRUE(eventually([&] {
        panel_seen = panel_seen || desktop_.shown_cue_panel() != 0;
        return !desktop_.shown(overlay);
    })) << "the overlay window stayed";
    EXPECT_FALSE(panel_seen) << "the native panel drew a cue for the web renderer";

    ASSERT_TRUE(click_until("#reviewTab", [&] { return !hidden("reviewView"); }));
    EXPECT_TRUE(eventually([&] { return review_moments() == 2; }))
        << "moments in the review: " << review_moments();
    const int moments = review_moments();

    // 5. Quit from the tray; the next start finds the moments in the review.
    ASSERT_TRUE(app_->quit_from_tray()) << "no quit entry in the tray menu";
    EXPECT_EQ(app_->probe.wait(), 0);
    app_.reset();

    start_app();
    ASSERT_TRUE(page_shows("statusChip", "Bereit")) << page().text("statusChip");
    skip_introduction();
    ASSERT_TRUE(click_until("#reviewTab", [&] { return !hidden("reviewView"); }));
    EXPECT_TRUE(eventually([&] { return review_moments() == moments; }))
        << "moments in the review after the restart: " << review_moments();
    screenshot("10-review-after-restart");
    ASSERT_TRUE(app_->quit_from_tray());
    EXPECT_EQ(app_->probe.wait(), 0);
}

// Points a little inside the screen's edges, beyond any band and outside the main window's
// middle, where a cue drawn as a band leaves the screen as it was.
std::vector<std::pair<int, int>> inner_points(int w, int h) {
    return {{80, h / 2}, {w - 81, h / 2}, {w / 2, 80}, {w / 2, h - 81}};
}

using RoadWithoutCompositor = Road;

// A desktop with a window manager but no compositing manager: no window can be translucent, so
// the cue, and the settings' sample cue too, is the panel's opaque band along the screen's edges.
TEST_F(RoadWithoutCompositor, AHandAtTheMouthAndTheSampleCueShowABandAlongTheEdges) {
    start_app();
    ASSERT_TRUE(page_shows("statusChip", "Bereit")) << page().text("statusChip");
    skip_introduction();
    scene_->film("face");
    ASSERT_TRUE(click_until("#primaryAction",
                            [&] { return page().text("primaryAction") != "Kamera starten"; }));
    ASSERT_TRUE(page_shows("statusChip", "Aktiv")) << page().text("statusChip");

    const int w = desktop_.width();
    const int h = desktop_.height();
    // Two pixels in from each edge: inside the band's first step.
    const std::vector<std::pair<int, int>> band = {{2, 2},         {w - 3, 2}, {2, h - 3},
                                                   {w - 3, h - 3}, {w / 2, 2}, {2, h / 2}};
    const std::vector<std::pair<int, int>> middle = inner_points(w, h);
    // How far the points moved from what they showed before: the least and the most of them.
    const auto least_moved = [&](const std::vector<std::pair<int, int>>& points,
                                 const std::vector<Rgb>& before) {
        const std::vector<Rgb> now = screen_at(points);
        int least = INT_MAX;
        for (std::size_t i = 0; i < now.size(); ++i) {
            least = std::min(least, distance(now[i], before[i]));
        }
        return least;
    };
    const auto most_moved = [&](const std::vector<std::pair<int, int>>& points,
                                const std::vector<Rgb>& before) {
        const std::vector<Rgb> now = screen_at(points);
        int most = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            most = std::max(most, distance(now[i], before[i]));
        }
        return most;
    };
    const std::vector<Rgb> band_before = screen_at(band);
    const std::vector<Rgb> middle_before = screen_at(middle);

    scene_->film("hand-at-mouth");
    ASSERT_TRUE(scene_->await_delivery()) << "the camera did not film the hand";
    ASSERT_TRUE(eventually([&] { return least_moved(band, band_before) > kTinted; }))
        << "no band along the edges; the page says " << page().text("focusTitle");
    await_peak_tint(band_before);
    screenshot("11-band-without-compositor");
    EXPECT_EQ(most_moved(middle, middle_before), 0) << "the band reached into the screen";
    EXPECT_TRUE(page_shows("focusTitle", "Ein Moment für dich."));

    scene_->film("face");
    EXPECT_TRUE(eventually([&] { return desktop_.shown_cue_panel() == 0; }))
        << "the cue panel stayed";
    EXPECT_TRUE(eventually([&] { return most_moved(band, band_before) == 0; }))
        << "the band stayed on the screen";

    // The settings' sample cue looks like the moment's.
    ASSERT_TRUE(click_until("#settingsTab", [&] { return !hidden("settingsView"); }));
    const std::vector<Rgb> before_sample = screen_at(band);
    ASSERT_TRUE(page().click("#preview"));
    EXPECT_TRUE(eventually([&] { return least_moved(band, before_sample) > kTinted; }))
        << "the sample cue left the edges as they were";
    EXPECT_TRUE(eventually([&] { return most_moved(band, before_sample) == 0; }))
        << "the sample's band stayed on the screen";
    ASSERT_TRUE(app_->quit_from_tray());
    EXPECT_EQ(app_->probe.wait(), 0);
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <probe> <artefact folder>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::artefacts = argv[2];
    // The system prefers German.
    g_setenv("LANGUAGE", "de", TRUE);
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        g_unsetenv(variable);
    }
    morvi::test::NotifierWatcher watcher;
    morvi::test::watcher = &watcher;
    return RUN_ALL_TESTS();
}
