// The pages come back when their web processes end, in the application's test build on a simulated
// webcam under Xvfb. Killed twice, the main page answers again each time in the state the engine
// and its storage give, its controls reach the engine, and the log says so once a time; a cue whose
// overlay page lost its process ends, and the next cue shows; a page that loses its process a third
// time within a minute gives way to a notice in the interface language (screenshots in the
// artefact folder), and the application still ends with status 0.
// Usage: morvi_page_reload_integration <probe on the simulated camera> <artefact folder>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fw/gtk/child_processes.h"
#include "pages/integration/main_page_app.h"

namespace morvi::test {
namespace {

using std::chrono::milliseconds;

// Starting the camera loads the detector's models and waits for its first analysed frames; under
// the sanitizers on a busy machine that takes a while.
constexpr std::chrono::seconds kCameraPatience{90};

class PageReload : public MainPageApp {
  protected:
    void prepare_home() override {
        const std::filesystem::path scene = home_ / "scene";
        std::ofstream(scene) << "face\n";
        // The probe inherits the variable: the simulated camera films what the file names.
        setenv("MORVI_SIMULATED_CAMERA_SCENE", scene.c_str(), 1);
        probe_log_ = home_ / "log";
    }

    std::string log() const {
        std::ifstream in(probe_log_);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The log's lines that say the window's page lost its web process.
    std::size_t losses_logged(const std::string& window) const {
        const std::string said = "the page of the window \"" + window + "\" lost its web process";
        std::size_t lines = 0;
        std::ifstream in(probe_log_);
        for (std::string line; std::getline(in, line);) {
            lines += line.starts_with("morvi: " + said) ? 1 : 0;
        }
        return lines;
    }

    // How often the window's page has finished loading, as the probe reports it.
    std::size_t loads(const std::string& window) {
        const std::vector<std::string> lines = probe_->lines();
        return static_cast<std::size_t>(
            std::count(lines.begin(), lines.end(), "page-loaded " + window));
    }

    // Ends every web process of the application with the signal, as a crash, the out-of-memory
    // killer or a kill does; false when there was none. Both pages have loaded in them by then:
    // WebKit ends the application when a web process it starts ends before reporting itself. The
    // page in the main window is marked, so that the one loaded anew is told apart.
    bool end_web_processes(int signal) {
        loads_before_ = {loads("main"), loads("hint-overlay")};
        if (run("window.__beforeLoss = true; 'marked'") != "marked") {
            return false;
        }
        const std::vector<int> ended =
            fw::running_children("/proc", probe_->pid(), "WebKitWebProcess");
        for (const int pid : ended) {
            ::kill(pid, signal);
        }
        return !ended.empty();
    }

    // Whether both pages have finished loading anew since their processes were ended.
    bool both_loaded_again() {
        return eventually([&] {
            return loads("main") > loads_before_.first &&
                   loads("hint-overlay") > loads_before_.second;
        });
    }

    // Whether the main page was loaded anew and its start is over: it shows the engine's state and
    // takes clicks again.
    bool loaded_anew() {
        return eventually([&] {
                   const std::optional<std::string> status =
                       run("window.__beforeLoss ? '' : (document.body.dataset.status || '')");
                   return status && !status->empty();
               }) &&
               settled();
    }

    bool ring_is(const std::string& ring) {
        return eventually([&] { return run("document.body.dataset.ring") == ring; },
                          kCameraPatience);
    }

    bool main_action_clicked() {
        return click("focusTab") &&
               eventually([&] { return run("String(primaryAction.disabled)") == "false"; },
                          kCameraPatience) &&
               click("primaryAction");
    }

    std::pair<std::size_t, std::size_t> loads_before_;

    Window overlay() {
        return x_.find(std::filesystem::path(probe_program).filename().string(), "Morvi Hinweis");
    }

    // A cue through the cue controller with the overlay page, held for three seconds; whether the
    // page made it ready, which shows the overlay window.
    bool cue_shows() {
        probe_->send("cue soft-focus");
        if (!probe_->await("shown ")) {
            return false;
        }
        return eventually([&] { return x_.mapped(overlay()); });
    }
};

TEST_F(PageReload, TheMainPageComesBackEachTimeItsWebProcessEnds) {
    ASSERT_TRUE(load_with({{"morvi.onboarding.v1", "done"}}));
    struct Loss {
        const char* how;
        int signal;
    };
    std::size_t losses = 0;
    for (const Loss loss : {Loss{"killed", SIGKILL}, Loss{"ended", SIGTERM}}) {
        SCOPED_TRACE(loss.how);
        const auto ended_at = std::chrono::steady_clock::now();
        ASSERT_TRUE(end_web_processes(loss.signal));
        ASSERT_TRUE(both_loaded_again()) << log();
        ASSERT_TRUE(loaded_anew()) << log();
        std::cout << "web processes " << loss.how << ": the main page answered again after "
                  << std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                              ended_at)
                         .count()
                  << " ms\n";
        ++losses;
        EXPECT_EQ(losses_logged("main"), losses) << log();
        EXPECT_EQ(run("document.body.dataset.onboarding"), "")
            << "the finished introduction shows again";
        if (losses == 1) {
            // Nothing ran: the page's button starts detection on the camera.
            ASSERT_TRUE(main_action_clicked());
            ASSERT_TRUE(ring_is("active")) << "detection did not start";
        } else {
            // Detection went on while the page was gone, and the page shows it; its button opens
            // the pause menu, whose first choice pauses.
            ASSERT_TRUE(ring_is("active")) << "the page does not show the running detection";
            ASSERT_TRUE(main_action_clicked());
            ASSERT_TRUE(eventually([&] { return run("String(pauseChoices.hidden)") == "false"; }));
            ASSERT_TRUE(click("pause15"));
            ASSERT_TRUE(ring_is("paused")) << "detection did not pause";
        }
    }
    probe_->signal(SIGTERM);
    EXPECT_EQ(probe_->wait(), 0) << log();
}

TEST_F(PageReload, ACueWhoseOverlayLostItsProcessEndsAndTheNextOneShows) {
    // The page's own renderer setting is the overlay page's, so its start after a loss changes no
    // renderer, which would cancel the cue.
    ASSERT_TRUE(load_with(
        {{"morvi.onboarding.v1", "done"}, {"morvi.settings.v3", R"({"nativeCue":false})"}}));
    ASSERT_TRUE(order("hide-main"));
    ASSERT_TRUE(cue_shows());

    ASSERT_TRUE(end_web_processes(SIGKILL));
    EXPECT_TRUE(eventually([&] { return !x_.mapped(overlay()); })) << "the cue stays on screen";
    ASSERT_TRUE(both_loaded_again()) << log();
    ASSERT_TRUE(loaded_anew()) << log();
    EXPECT_EQ(losses_logged("hint-overlay"), 1u) << log();

    EXPECT_TRUE(cue_shows()) << "the overlay page does not make the next cue ready";
    EXPECT_TRUE(eventually([&] { return !x_.mapped(overlay()); })) << "the cue did not end";
}

struct Language {
    const char* name;
    Storage storage;
    const char* title;
    const char* keys;
};

void PrintTo(const Language& c, std::ostream* out) {
    *out << c.name;
}

class PageLostForGood : public PageReload, public ::testing::WithParamInterface<Language> {};

TEST_P(PageLostForGood, GivesWayToANoticeInTheInterfaceLanguage) {
    const Language& c = GetParam();
    ASSERT_TRUE(load_with(c.storage));
    // Two losses are taken back; the third within a minute is not. Each comes as soon as the
    // pages have loaded in their new processes, so that all three fall within the minute on a slow
    // machine too.
    for (int loss = 1; loss <= 2; ++loss) {
        ASSERT_TRUE(end_web_processes(SIGKILL));
        ASSERT_TRUE(both_loaded_again()) << log();
    }
    ASSERT_TRUE(end_web_processes(SIGKILL));

    nlohmann::json notice;
    ASSERT_TRUE(eventually([&] {
        probe_->send("page-notice");
        const std::optional<std::string> line = probe_->await("page-notice ");
        notice = nlohmann::json::parse(line.value_or("page-notice []").substr(12), nullptr, false);
        return notice.is_array() && !notice.empty();
    })) << log();
    ASSERT_EQ(notice.size(), 2u) << notice;
    EXPECT_EQ(notice[0], c.title);
    EXPECT_NE(notice[1].get<std::string>().find(c.keys), std::string::npos) << notice[1];
    EXPECT_EQ(losses_logged("main"), 3u) << log();
    EXPECT_NE(log().find("window \"main\" lost its web process (it crashed or was killed) 3 times "
                         "within a minute; it is not loaded again"),
              std::string::npos)
        << log();
    std::filesystem::create_directories(artefacts);
    EXPECT_TRUE(run_tool({"import", "-window", std::to_string(main_),
                          (artefacts / (std::string("page-lost-") + c.name + ".png")).string()}));

    probe_->signal(SIGTERM);
    EXPECT_EQ(probe_->wait(), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PageLostForGood,
    ::testing::Values(Language{"de",
                               {{"morvi.onboarding.v1", "done"}, {"veld-mark.locale.v1", "de"}},
                               "Morvi kann dieses Fenster gerade nicht zeigen.",
                               "Strg+Q"},
                      Language{"en",
                               {{"morvi.onboarding.v1", "done"}, {"veld-mark.locale.v1", "en"}},
                               "Morvi cannot show this window right now.",
                               "Ctrl+Q"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi::test
