// Drives the GTK host through the probe program on an X display with a session bus: the test
// runs under with_xvfb.sh and dbus-run-session. Usage:
//   morvi_fw_integration <probe> <artifact dir> <reply release watch library>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "local_web_server.h"
#include "probe_process.h"
#include "test_tools.h"
#include "x_display.h"

namespace morvi::test {
namespace {

using nlohmann::ordered_json;

std::string probe_program;
std::filesystem::path artifacts;
std::string reply_release_watch;

// Xvfb's screen, as the test registration starts it.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

class RealHost : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvi-fw-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(home_); }

    std::unique_ptr<ProbeProcess> launch(const std::map<std::string, std::string>& environment = {},
                                         const std::string& error_log = {}) {
        return std::make_unique<ProbeProcess>(probe_program, home_.string(), environment,
                                              error_log);
    }

    // The probe with the watch on the threads that release its page replies; each release is a
    // line of replies_released().
    std::unique_ptr<ProbeProcess> launch_watching_replies() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return launch({{"LD_PRELOAD", reply_release_watch},
                       {"MORVI_TEST_REPLY_LOG", (home_ / "replies-released").string()},
                       // The watch is preloaded ahead of the sanitizer's runtime.
                       {"ASAN_OPTIONS",
                        std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0"}});
    }

    // "ui" for each page reply released on the UI thread, "other" for one released elsewhere.
    std::vector<std::string> replies_released() const {
        std::vector<std::string> lines;
        std::ifstream log(home_ / "replies-released");
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The page's report of the check from the window: its value.
    static ordered_json report(ProbeProcess& probe, const std::string& window,
                               const std::string& check) {
        const std::string prefix = "report " + window + " ";
        while (const std::optional<std::string> line = probe.await(prefix)) {
            const ordered_json call = ordered_json::parse(line->substr(prefix.size()));
            if (call.at("check") == check) {
                return call.at("value");
            }
        }
        ADD_FAILURE() << "no report \"" << check << "\" from " << window;
        return nullptr;
    }

    // Waits for a state of the display, which follows the application's requests a little later.
    template <class Condition>
    static bool eventually(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    Window window(const std::string& title) {
        return x_.find(std::filesystem::path(probe_program).filename().string(), title);
    }

    static void ends_with_code_zero(ProbeProcess& probe) {
        probe.signal(SIGTERM);
        EXPECT_EQ(probe.wait(), 0);
    }

    std::filesystem::path home_;
    XDisplay x_;
};

TEST_F(RealHost, CommandsKeepTheKeyOrderAndRejectWithTheExactText) {
    auto probe = launch();
    const ordered_json loaded = report(*probe, "main", "loaded");
    EXPECT_EQ(loaded.value("ordered", ""),
              R"({"zeta":1,"alpha":{"y":true,"b":[3,2,1]},"mid":"Grüße"})");
    EXPECT_EQ(loaded["refused"].dump(),
              R"({"text":"Ungültige Klangeinstellung: \"exakt\" so","type":"string"})");
    EXPECT_EQ(loaded["unknown"].dump(),
              R"({"text":"unknown command: probe_missing","type":"string"})");
    EXPECT_EQ(loaded["worker"].dump(), R"({"onWorker":true,"args":{"n":1}})");
    EXPECT_EQ(loaded["globals"].dump(), R"(["invoke","listen","startDragging"])");
    ends_with_code_zero(*probe);
}

TEST_F(RealHost, AnEventReachesOnlyTheWindowItIsSentToInOrder) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    report(*probe, "hint-overlay", "loaded");
    probe->send("emit main probe:ping 1");
    probe->send(R"(emit main probe:ping {"b":2,"a":1})");
    probe->send("emit hint-overlay probe:ping 3");
    EXPECT_EQ(report(*probe, "main", "ping").dump(), "1");
    EXPECT_EQ(report(*probe, "main", "ping").dump(), R"({"b":2,"a":1})");
    EXPECT_EQ(report(*probe, "hint-overlay", "ping").dump(), "3");
    // Anything that reached the wrong window would have been reported before this.
    probe->send("emit main probe:ticks null");
    report(*probe, "main", "ticks");
    int pings = 0;
    for (const std::string& line : probe->lines()) {
        if (line.find("\"ping\"") != std::string::npos) {
            ++pings;
        }
    }
    EXPECT_EQ(pings, 3);
    ends_with_code_zero(*probe);
}

TEST_F(RealHost, TheMainWindowOpensAtItsSizeWithItsMinimum) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    const Window main = window("Morvi");
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(eventually([&] { return x_.mapped(main); }));
    EXPECT_EQ(x_.geometry(main).width, 680);
    EXPECT_EQ(x_.geometry(main).height, 800);
    const XDisplay::SizeHints hints = x_.size_hints(main);
    EXPECT_EQ(hints.minimum, std::make_pair(520, 760));
    EXPECT_EQ(hints.maximum, std::nullopt);

    std::filesystem::create_directories(artifacts);
    const std::string shot = (artifacts / "main-window.png").string();
    ASSERT_TRUE(run_tool({"import", "-window", std::to_string(main), shot}));
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
    ends_with_code_zero(*probe);
}

TEST_F(RealHost, TheOverlayIsHiddenAndWhenShownUnfocusableClickThroughOverTheMonitor) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    report(*probe, "hint-overlay", "loaded");
    const Window main = window("Morvi");
    const Window overlay = window("Morvi Hinweis");
    ASSERT_NE(overlay, 0u);
    ASSERT_TRUE(eventually([&] { return x_.mapped(main); }));
    EXPECT_FALSE(x_.mapped(overlay));

    probe->send("show hint-overlay");
    ASSERT_TRUE(probe->await("done show"));
    ASSERT_TRUE(eventually([&] { return x_.mapped(overlay); }));
    EXPECT_FALSE(x_.accepts_focus(overlay));
    EXPECT_NE(x_.focused(), overlay);
    EXPECT_EQ(x_.input_rectangles(overlay), 0);
    const XDisplay::Geometry geometry = x_.geometry(overlay);
    EXPECT_EQ(geometry.depth, 32);
    EXPECT_EQ(geometry.width, kScreenWidth);
    EXPECT_EQ(geometry.height, kScreenHeight);

    probe->send("hide hint-overlay");
    ASSERT_TRUE(probe->await("done hide"));
    EXPECT_TRUE(eventually([&] { return !x_.mapped(overlay); }));
    ends_with_code_zero(*probe);
}

TEST_F(RealHost, ClosingTheMainWindowHidesItAndItsPageKeepsItsTimers) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    const Window main = window("Morvi");
    ASSERT_TRUE(eventually([&] { return x_.mapped(main); }));
    x_.request_close(main);
    EXPECT_TRUE(probe->await("background-notice"));
    EXPECT_TRUE(eventually([&] { return !x_.mapped(main); }));

    const auto ticks = [&](const std::string& measure) {
        probe->send("emit main probe:ticks " + measure);
        return report(*probe, "main", "ticks");
    };
    // WebKit throttles a page once it knows itself hidden, and a timer of it only once the timer
    // has fired five times.
    ASSERT_TRUE(eventually([&] {
        const ordered_json now = ticks("null");
        return now.value("hidden", false) && now.value("count", 0) > 5;
    }));
    ticks(R"("start")");
    // Twenty ticks of the hidden page, however late a busy machine lets them come; a throttled
    // page takes twenty seconds, well within the limit, which only catches a hang.
    std::vector<double> times;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (times.size() < 20 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        times = ticks("null").at("times").get<std::vector<double>>();
    }
    ASSERT_GE(times.size(), 20u) << "the hidden page's timer stopped";
    // Throttled, WebKit lets a hidden page's timers fire on whole seconds only, so no two ticks
    // come closer than about a second; a busy machine makes ticks late, but the next one is then
    // due an interval after the late one. The first gap may have been due before the page hid.
    double closest = times.back() - times.front();
    for (std::size_t i = 2; i < times.size(); ++i) {
        closest = std::min(closest, times[i] - times[i - 1]);
    }
    const double span = (times.back() - times.front()) / 1000.0;
    std::cout << times.size() << " ticks over " << span << " s of the hidden page's clock ("
              << static_cast<double>(times.size() - 1) / span << " a second), the closest "
              << closest << " ms apart\n";
    EXPECT_LT(closest, 500.0) << "the hidden page's 100 ms interval fires once a second at most";
    EXPECT_EQ(window("Morvi"), main) << "the window was hidden, not destroyed";
    ends_with_code_zero(*probe);
}

TEST_F(RealHost, ASecondLaunchReopensTheMainWindow) {
    auto first = launch();
    report(*first, "main", "loaded");
    const Window main = window("Morvi");
    ASSERT_TRUE(eventually([&] { return x_.mapped(main); }));
    x_.request_close(main);
    ASSERT_TRUE(eventually([&] { return !x_.mapped(main); }));

    auto second = launch();
    EXPECT_EQ(second->wait(), 0);
    EXPECT_TRUE(first->await("reopen"));
    EXPECT_TRUE(eventually([&] { return x_.mapped(main); }));
    EXPECT_FALSE(second->await("ready")) << "the second launch built no windows";
    ends_with_code_zero(*first);
}

TEST_F(RealHost, TheApplicationMenusAcceleratorsWorkWhileThePageHasTheFocus) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    const Window main = window("Morvi");
    ASSERT_TRUE(eventually([&] { return x_.focused() == main; }));
    ASSERT_TRUE(run_tool({"xdotool", "key", "ctrl+comma", "ctrl+q"}));
    EXPECT_TRUE(probe->await("menu app_settings"));
    EXPECT_TRUE(probe->await("menu app_quit"));
    ends_with_code_zero(*probe);
}

// The window holds only the page: past the page's last control (first, with Shift+Tab) the
// keyboard goes round to its first (last), by tab index and past the controls Tab skips.
TEST_F(RealHost, TabAndShiftTabGoRoundThePagesControlsWithTheirRing) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    const Window main = window("Morvi");
    ASSERT_TRUE(eventually([&] { return x_.focused() == main; }));
    const std::vector<std::pair<std::string, std::vector<std::string>>> walks{
        {"Tab", {"first", "second", "a", "z", "first"}},
        {"shift+Tab", {"z", "a", "second", "first", "z"}},
    };
    for (const auto& [key, expected] : walks) {
        std::vector<std::string> reached;
        for (std::size_t count = 0; count < expected.size(); ++count) {
            ASSERT_TRUE(run_tool({"xdotool", "key", key}));
            const ordered_json focused = report(*probe, "main", "focus");
            reached.push_back(focused.is_string() ? focused.get<std::string>() : "nothing");
        }
        EXPECT_EQ(reached, expected) << key;
    }
    ends_with_code_zero(*probe);
}

TEST_F(RealHost, LocalStorageSurvivesARelaunch) {
    auto first = launch();
    EXPECT_EQ(report(*first, "main", "loaded").value("launches", -1), 0);
    ends_with_code_zero(*first);
    first.reset();
    EXPECT_TRUE(std::filesystem::is_directory(home_ / ".local/share/morvi"));

    auto second = launch();
    EXPECT_EQ(report(*second, "main", "loaded").value("launches", -1), 1);
    ends_with_code_zero(*second);
}

// The page tries everything a hostile page would against a web server on this machine: foreign
// and application frames calling the bridge, a foreign script, image, fetch and WebSocket, a
// command name with a lone surrogate, another window, and a navigation away.
TEST_F(RealHost, NothingOutsideTheApplicationReachesThePageOrItsCommands) {
    LocalWebServer server;
    auto probe = launch();
    report(*probe, "main", "loaded");
    probe->send("emit main probe:attack " + ordered_json{{"origin", server.origin()}}.dump());
    const ordered_json attack = report(*probe, "main", "attack");
    for (const char* request : {"script", "image", "fetch", "webSocket"}) {
        EXPECT_EQ(attack.value(request, ""), "blocked") << request;
    }
    EXPECT_EQ(attack.value("window", ""), "refused");
    EXPECT_EQ(attack["surrogate"].dump(),
              R"({"text":"command name is not valid text","type":"string"})");
    EXPECT_EQ(attack["surrogateArgs"].dump(),
              R"({"text":"arguments of probe_report are not valid JSON","type":"string"})");
    // The policy sent with the page is what refused each kind of request.
    EXPECT_EQ(attack["violations"].dump(),
              R"(["connect-src","frame-src","img-src","script-src-elem"])");
    // Frames from elsewhere and of another page of the application never load; frames of the
    // page itself, same origin or sandboxed, reach the message handler but have no page global
    // and are refused.
    ordered_json expected = ordered_json::array();
    for (const char* frame : {"same-origin", "sandboxed"}) {
        expected.push_back({{"frame", frame},
                            {"global", "undefined"},
                            {"handler", true},
                            {"reply", R"({"error":"not an application page"})"}});
    }
    EXPECT_EQ(attack["frames"], expected);

    const ordered_json stayed = report(*probe, "main", "stayed");
    EXPECT_EQ(stayed.value("page", ""), "morvi://localhost/index.html");
    EXPECT_EQ(stayed.value("global", ""), "object");
    EXPECT_EQ(server.requests(), std::vector<std::string>{}) << "nothing reached the server";
    for (const std::string& line : probe->lines()) {
        EXPECT_EQ(line.find("foreign"), std::string::npos) << line;
        EXPECT_NE(line, "called close_app");
    }
    ends_with_code_zero(*probe);
}

// A page's own script sends its window elsewhere: to another host, to the other window's page, to
// a path the set lacks or none, with a query. Each navigation is refused before it starts, and the
// window keeps its page with the page global; a fragment only moves within the page.
TEST_F(RealHost, EachWindowStaysOnItsOwnPage) {
    struct Case {
        std::string window;
        std::string target;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"main", "morvi://evil.example/index.html", false},
        {"main", "morvi://localhost/hint-overlay.html", false},
        {"main", "morvi://localhost/missing.html", false},
        {"main", "morvi://localhost/", false},
        {"main", "morvi://localhost/index.html?again", false},
        {"main", "morvi://localhost/index.html#moved", true},
        {"hint-overlay", "morvi://localhost/index.html", false},
        {"hint-overlay", "morvi://evil.example/hint-overlay.html", false},
    };
    const std::map<std::string, std::string> titles = {{"main", "Morvi"},
                                                       {"hint-overlay", "Morvi Hinweis"}};
    const std::map<std::string, std::string> pages = {
        {"main", "morvi://localhost/index.html"},
        {"hint-overlay", "morvi://localhost/hint-overlay.html"}};
    auto probe = launch();
    report(*probe, "main", "loaded");
    report(*probe, "hint-overlay", "loaded");
    for (const Case& c : cases) {
        const std::string navigation = titles.at(c.window) + " " + c.target;
        probe->send("emit " + c.window + " probe:go " + ordered_json(c.target).dump());
        ASSERT_TRUE(probe->await("navigation " + navigation)) << navigation;
        // The decision is told on the spot; whatever came before the answer to this came with it.
        probe->send("sync");
        ASSERT_TRUE(probe->await("synced"));
        const std::vector<std::string> lines = probe->lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "allowed " + navigation),
                  c.allowed ? 1 : 0)
            << navigation;

        probe->send("emit " + c.window + " probe:where null");
        const ordered_json where = report(*probe, c.window, "where");
        EXPECT_EQ(where.value("page", ""), c.allowed ? c.target : pages.at(c.window)) << navigation;
        EXPECT_EQ(where.value("global", ""), "object") << navigation;
    }
    ends_with_code_zero(*probe);
}

// A link to the page itself with "download": the navigation is the page's own, but nothing is
// saved.
TEST_F(RealHost, ADownloadAPageStartsIsCancelled) {
    auto probe = launch();
    report(*probe, "main", "loaded");
    probe->send("emit main probe:download null");
    ASSERT_TRUE(probe->await("download started"));
    ASSERT_TRUE(probe->await("download finished"));
    const std::vector<std::string> lines = probe->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "download cancelled"), 1);
    EXPECT_FALSE(std::filesystem::exists(home_ / "Downloads/page.html"));
    ends_with_code_zero(*probe);
}

// The session's end, Ctrl+C and a closed terminal end the run as a quit does.
TEST_F(RealHost, EachEndingSignalEndsTheRunWithCodeZeroThroughTheExitEvent) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        auto probe = launch();
        ASSERT_TRUE(probe->await("ready"));
        probe->signal(signal);
        EXPECT_EQ(probe->wait(), 0);
        EXPECT_TRUE(probe->await("exit-requested 0"));
        EXPECT_TRUE(probe->await("exit"));
    }
}

// A page command on a worker thread that needs the UI thread while the application ends, through
// the host's own queue or through a queue of the UI thread that the host does not know, as the
// engine's: the teardown waits for the worker, so the worker's call must fail or be answered on a
// main context that keeps turning, rather than wait.
TEST_F(RealHost, AWorkerWaitingForTheUiThreadAtExitIsReleased) {
    struct Case {
        const char* event;
        const char* stalling;
        const char* released;
    };
    for (const Case& c :
         {Case{"probe:stall", "stalling", "stall released"},
          Case{"probe:stall-on-ui-queue", "stalling on the ui queue", "ui queue answered"}}) {
        SCOPED_TRACE(c.event);
        auto probe = launch();
        ASSERT_TRUE(probe->await("ready"));
        ASSERT_FALSE(report(*probe, "main", "loaded").is_null());
        probe->send(std::string("emit main ") + c.event + " {}");
        ASSERT_TRUE(probe->await(c.stalling));
        probe->signal(SIGTERM);
        EXPECT_EQ(probe->wait(), 0);
        EXPECT_TRUE(probe->await(c.released));
    }
}

// A worker that finishes just as the UI queue closes at exit has its answer refused and drops
// the page's reply on its own thread, while the teardown is about to wait for the workers:
// WebKit's objects are released on the UI thread all the same.
TEST_F(RealHost, AReplyDroppedByAWorkerAsTheRunEndsIsReleasedOnTheUiThread) {
    auto probe = launch_watching_replies();
    ASSERT_TRUE(probe->await("ready"));
    ASSERT_FALSE(report(*probe, "main", "loaded").is_null());
    probe->send("emit main probe:finish-at-close {}");
    ASSERT_TRUE(probe->await("finishing at close"));
    probe->signal(SIGTERM);
    EXPECT_EQ(probe->wait(), 0);
    const std::vector<std::string> released = replies_released();
    EXPECT_FALSE(released.empty()) << "the watch saw no reply released";
    EXPECT_EQ(std::count(released.begin(), released.end(), "other"), 0)
        << ::testing::PrintToString(released);
}

// A page command whose worker never returns, as one stuck on a camera that hangs in its driver:
// the run still ends, soon after it has stored what it holds (the exit event), with code 0.
TEST_F(RealHost, AWorkerStuckForGoodDoesNotKeepTheProcessAlive) {
    const std::filesystem::path error_log = home_ / "errors";
    auto probe = launch({}, error_log.string());
    ASSERT_TRUE(probe->await("ready"));
    ASSERT_FALSE(report(*probe, "main", "loaded").is_null());
    probe->send("emit main probe:stuck {}");
    ASSERT_TRUE(probe->await("stuck"));
    probe->signal(SIGTERM);
    EXPECT_EQ(probe->wait(), 0);
    EXPECT_TRUE(probe->await("exit"));
    std::ifstream errors(error_log);
    const std::string said{std::istreambuf_iterator<char>(errors), {}};
    EXPECT_NE(said.find("a page command was still running"), std::string::npos) << said;
}

// A second ending signal while the end waits for a page command stuck for good: the end goes on as
// it was, within its bound, and ends with code 0.
TEST_F(RealHost, ASecondSignalWhileAStuckWorkerHoldsUpTheEndChangesNothing) {
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGINT}, std::pair{SIGHUP, SIGTERM}}) {
        SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
        auto probe = launch();
        ASSERT_TRUE(probe->await("ready"));
        ASSERT_FALSE(report(*probe, "main", "loaded").is_null());
        probe->send("emit main probe:stuck {}");
        ASSERT_TRUE(probe->await("stuck"));
        const auto signalled = std::chrono::steady_clock::now();
        probe->signal(first);
        // The exit event has stored what the run holds; the end now waits for the worker.
        ASSERT_TRUE(probe->await("exit"));
        probe->signal(second);
        EXPECT_EQ(probe->wait(), 0);
        const auto took = std::chrono::steady_clock::now() - signalled;
        std::cout << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms after the first signal\n";
        // 3 s for the worker at most; the rest covers the end itself on a busy machine.
        EXPECT_LT(took, std::chrono::seconds(3) + std::chrono::seconds(7));
    }
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::cerr << "usage: " << argv[0]
                  << " <probe program> <artifact folder> <reply release watch library>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::artifacts = argv[2];
    // Named from the test's working folder, not the probe's.
    morvi::test::reply_release_watch = std::filesystem::absolute(argv[3]).string();
    return RUN_ALL_TESTS();
}
