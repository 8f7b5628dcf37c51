/*
 * The host's contract run against the fake host, which the tests drive directly: invoke plays a
 * page's call, click_menu_item a click, request_close a close, lose_page_process a lost web
 * process, and pump and finish the run loop. Commands, menu and load handlers and setup are given
 * before start, which creates the configured windows; the run handler given to start sees each run
 * event and can refuse an exit. Most configs come from config_with_main, whose access grant
 * decides which windows may take events.
 */
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fw/fake/fake_host.h"

namespace morvi::fw {
namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// The page follows the label: "side" gets "side.html".
WindowOptions window_options(const std::string& label) {
    WindowOptions options;
    options.label = label;
    options.page = label + ".html";
    return options;
}

// Only "main" is created at start; "side" holds the grant to listen too, so a window created later
// under any other label, such as "locked", takes no events.
HostConfig config_with_main() {
    HostConfig config;
    config.name = "Test";
    config.windows = {window_options("main")};
    config.access.grant({"main", "side"}, {Permission::listen_events});
    return config;
}

// Each case is a handler's result and the one envelope the page gets for it: a value is kept as
// written, key order included; a JSON text stays a string; an error's text is escaped; a value
// that is not JSON becomes an error.
TEST(HostCommands, AnswerIsOneEnvelopeKeepingTheValueAsWritten) {
    const struct {
        const char* name;
        CommandResult result;
        const char* envelope;
    } cases[] = {
        {"ordered", CommandResult::value(R"({"zeta":1,"alpha":{"b":[2,1],"a":null}})"),
         R"({"value":{"zeta":1,"alpha":{"b":[2,1],"a":null}}})"},
        {"nothing", CommandResult::null(), R"({"value":null})"},
        {"text", CommandResult::value(R"("{}")"), R"({"value":"{}"})"},
        {"refused", CommandResult::error("Ungültige Klangeinstellung"),
         R"({"error":"Ungültige Klangeinstellung"})"},
        {"quoted", CommandResult::error("say \"no\"\n"), R"({"error":"say \"no\"\n"})"},
        {"broken", CommandResult::value("{\"open\":"),
         R"({"error":"command answered with invalid JSON"})"},
    };
    FakeHost host(config_with_main());
    for (const auto& c : cases) {
        host.register_command(c.name, [result = c.result](const CommandCall&) { return result; });
    }
    host.start();
    for (const auto& c : cases) {
        EXPECT_EQ(host.invoke("main", c.name, "{}"), c.envelope) << c.name;
    }
}

TEST(HostCommands, HandlerGetsTheCallingWindowAndTheArgumentsVerbatim) {
    FakeHost host(config_with_main());
    CommandCall seen;
    host.register_command("echo", [&seen](const CommandCall& call) {
        seen = call;
        return CommandResult::null();
    });
    host.start();
    // No window "side" exists here; the label the call came from still reaches the handler
    // unchanged.
    host.invoke("side", "echo", R"({"b":1,"a":[true]})");
    EXPECT_EQ(seen.window, "side");
    EXPECT_EQ(seen.args, R"({"b":1,"a":[true]})");
}

TEST(HostCommands, RefusesWithoutRunningAHandler) {
    FakeHost host(config_with_main());
    int runs = 0;
    host.register_command("echo", [&runs](const CommandCall&) {
        ++runs;
        return CommandResult::null();
    });
    host.start();
    // Names match case for case, so "Echo" is not "echo".
    EXPECT_EQ(host.invoke("main", "Echo", "{}"), R"({"error":"unknown command: Echo"})");
    EXPECT_EQ(host.invoke("main", "echo", "{\"a\":"),
              R"({"error":"arguments of echo are not valid JSON"})");
    // A lone surrogate escape makes the arguments not valid JSON even though their syntax is
    // whole.
    EXPECT_EQ(host.invoke("main", "echo", R"({"a":"\ud800"})"),
              R"({"error":"arguments of echo are not valid JSON"})");
    // Nested past the limit, even far past it: refused without walking it recursively.
    for (const std::size_t depth : {kArgumentDepthLimit, std::size_t{1'000'000}}) {
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_EQ(host.invoke("main", "echo", R"({"a":)" + deep + "}"),
                  R"({"error":"arguments of echo are nested too deeply"})")
            << depth;
    }
    // None of the refused calls reached the handler.
    EXPECT_EQ(runs, 0);
    const std::string deepest =
        std::string(kArgumentDepthLimit - 1, '[') + std::string(kArgumentDepthLimit - 1, ']');
    EXPECT_EQ(host.invoke("main", "echo", R"({"a":)" + deepest + "}"), R"({"value":null})");
    EXPECT_EQ(runs, 1);
}

TEST(HostCommands, AFailingHandlerAnswersWithItsMessage) {
    FakeHost host(config_with_main());
    // The exception's message becomes the error envelope's text.
    host.register_command("fails", [](const CommandCall&) -> CommandResult {
        throw std::runtime_error("disk full");
    });
    host.start();
    EXPECT_EQ(host.invoke("main", "fails", "{}"), R"({"error":"disk full"})");
}

TEST(HostCommands, ANameRegistersOnce) {
    FakeHost host(config_with_main());
    // The first registration wins: a second under the same name, async or not, returns false and
    // leaves the first handler in place.
    EXPECT_TRUE(
        host.register_command("x", [](const CommandCall&) { return CommandResult::null(); }));
    EXPECT_FALSE(host.register_async_command(
        "x", [](const CommandCall&) { return CommandResult::error("second"); }));
    host.start();
    EXPECT_EQ(host.invoke("main", "x", "{}"), R"({"value":null})");
}

// Events go only to the named window, in the order sent, with their payload text unchanged.
TEST(HostEvents, ReachOnlyTheAddressedWindowInOrder) {
    FakeHost host(config_with_main());
    host.start();
    ASSERT_TRUE(host.create_window(window_options("side")).ok());
    EXPECT_TRUE(host.emit_to("main", "ping", "1").ok());
    EXPECT_TRUE(host.emit_to("side", "ping", R"({"z":0,"a":1})").ok());
    EXPECT_TRUE(host.emit_to("main", "ping", R"("two")").ok());
    EXPECT_EQ(host.window("main")->events, (Events{{"ping", "1"}, {"ping", R"("two")"}}));
    EXPECT_EQ(host.window("side")->events, (Events{{"ping", R"({"z":0,"a":1})"}}));
}

// Three refusals: no such window, a payload that is not JSON, and a window whose label has no
// grant to listen.
TEST(HostEvents, RefusedWhenTheyCannotArrive) {
    FakeHost host(config_with_main());
    host.start();
    ASSERT_TRUE(host.create_window(window_options("locked")).ok());
    EXPECT_FALSE(host.emit_to("nowhere", "ping", "1").ok());
    EXPECT_FALSE(host.emit_to("main", "ping", "{oops").ok());
    EXPECT_FALSE(host.emit_to("locked", "ping", "1").ok());
    EXPECT_TRUE(host.window("main")->events.empty());
    EXPECT_TRUE(host.window("locked")->events.empty());
}

// Handlers added before start each get every click, from the app menu and the tray alike, in click
// order.
TEST(HostMenus, EveryClickReachesEveryHandler) {
    FakeHost host(config_with_main());
    host.set_app_menu(Menu{"App", {MenuItem{"app_quit", "Quit", true, "Ctrl+Q"}}});
    std::vector<std::string> first;
    std::vector<std::string> second;
    host.add_menu_handler([&first](const std::string& id) { first.push_back(id); });
    host.add_menu_handler([&second](const std::string& id) { second.push_back(id); });
    host.start();
    ASSERT_TRUE(host.create_tray(TrayOptions{"tray", "Tip", {}, {MenuItem{"open", "Open"}}}).ok());
    host.click_menu_item("open");
    host.click_menu_item("app_quit");
    EXPECT_EQ(first, (std::vector<std::string>{"open", "app_quit"}));
    EXPECT_EQ(second, first);
}

// Items are found by id across both menus; an unknown id fails, and a second tray with the same id
// is refused.
TEST(HostMenus, ItemsOfBothMenusChangeById) {
    FakeHost host(config_with_main());
    host.set_app_menu(Menu{"App", {MenuItem{"app_settings", "Settings", true, "Ctrl+,"}}});
    host.start();
    const TrayOptions tray{"tray",
                           "Tip",
                           {},
                           {MenuItem{"status", "Status", false}, MenuItem::separator(),
                            MenuItem{"pause", "Pause", false}}};
    ASSERT_TRUE(host.create_tray(tray).ok());
    EXPECT_TRUE(host.set_menu_item_enabled("pause", true).ok());
    EXPECT_TRUE(host.set_menu_item_text("app_settings", "Einstellungen").ok());
    EXPECT_TRUE(host.menu_item("pause")->enabled);
    EXPECT_EQ(host.menu_item("app_settings")->text, "Einstellungen");
    EXPECT_FALSE(host.set_menu_item_text("missing", "x").ok());
    EXPECT_FALSE(host.create_tray(tray).ok());
}

struct Counter {
    explicit Counter(int start) : value(start) {}
    int value;
};

// manage builds one instance per type; a second call returns false and keeps the first value. An
// unmanaged type gives null from try_state and throws logic_error from state.
TEST(HostState, OneInstancePerTypeForTheHostsLife) {
    FakeHost host;
    EXPECT_TRUE(host.manage<Counter>(1));
    EXPECT_FALSE(host.manage<Counter>(2));
    EXPECT_EQ(host.state<Counter>().value, 1);
    EXPECT_EQ(host.try_state<std::string>(), nullptr);
    EXPECT_THROW(host.state<std::string>(), std::logic_error);
}

// Records each run event's kind and exit code, and answers with prevent_exit set from refuse.
struct RunLog {
    std::vector<RunEvent::Kind> kinds;
    std::vector<std::optional<int>> codes;
    bool refuse = false;

    RunHandler handler() {
        return [this](RunEvent& event) {
            kinds.push_back(event.kind);
            codes.push_back(event.exit_code);
            event.prevent_exit = refuse;
        };
    }
};

// Setup runs after the configured windows exist, and a successful one is followed by ready alone,
// with the loop still going.
TEST(HostRun, SetupRunsOnceTheConfiguredWindowsExistThenReady) {
    FakeHost host(config_with_main());
    bool main_existed = false;
    host.set_setup([&] {
        main_existed = host.has_window("main");
        return Status::success();
    });
    RunLog log;
    host.start(log.handler());
    EXPECT_TRUE(main_existed);
    EXPECT_EQ(log.kinds, (std::vector{RunEvent::Kind::ready}));
    EXPECT_FALSE(host.loop_stopped());
}

// A failed setup skips ready, stops the loop, and the run ends with code 1.
TEST(HostRun, AFailedSetupEndsTheRunWithCodeOne) {
    FakeHost host(config_with_main());
    host.set_setup([] { return Status::failure("tray missing"); });
    RunLog log;
    host.start(log.handler());
    EXPECT_TRUE(host.loop_stopped());
    EXPECT_EQ(host.finish(), 1);
    EXPECT_EQ(log.kinds, (std::vector{RunEvent::Kind::exit}));
}

// exit only queues the request; pump delivers it. A request with a code ignores prevent_exit, so
// exit follows exit_requested, and the code 3 shows in the request.
TEST(HostRun, AnExitWithACodeCannotBeRefused) {
    FakeHost host(config_with_main());
    RunLog log;
    log.refuse = true;
    host.start(log.handler());
    host.exit(3);
    host.pump();
    EXPECT_TRUE(host.loop_stopped());
    EXPECT_EQ(host.finish(), 3);
    EXPECT_EQ(log.kinds, (std::vector{RunEvent::Kind::ready, RunEvent::Kind::exit_requested,
                                      RunEvent::Kind::exit}));
    EXPECT_EQ(log.codes[1], 3);
}

// With no code, the handler's refusal keeps the loop running; once refuse is cleared, closing the
// last window again stops it with code 0.
TEST(HostRun, ClosingTheLastWindowAsksToExitWithoutACode) {
    FakeHost host(config_with_main());
    RunLog log;
    log.refuse = true;
    host.start(log.handler());
    ASSERT_TRUE(host.request_close("main"));
    EXPECT_EQ(log.kinds.back(), RunEvent::Kind::exit_requested);
    EXPECT_EQ(log.codes.back(), std::nullopt);
    EXPECT_FALSE(host.loop_stopped());

    ASSERT_TRUE(host.create_window(window_options("again")).ok());
    log.refuse = false;
    ASSERT_TRUE(host.request_close("again"));
    EXPECT_TRUE(host.loop_stopped());
    EXPECT_EQ(host.finish(), 0);
}

// A window handler that sets prevent_close keeps its window, and request_close answers false.
TEST(HostRun, AWindowHandlerCanKeepItsWindow) {
    FakeHost host(config_with_main());
    host.start();
    int requests = 0;
    ASSERT_TRUE(host.set_window_event_handler("main",
                                              [&requests](WindowEvent& event) {
                                                  ++requests;
                                                  event.prevent_close = true;
                                              })
                    .ok());
    EXPECT_FALSE(host.request_close("main"));
    EXPECT_TRUE(host.has_window("main"));
    EXPECT_EQ(requests, 1);
}

TEST(HostRun, RunReturnsTheExitCode) {
    FakeHost host(config_with_main());
    // The code given to exit from inside the ready handler is what run returns.
    const int code = host.run([&host](RunEvent& event) {
        if (event.kind == RunEvent::Kind::ready) {
            host.exit(7);
        }
    });
    EXPECT_EQ(code, 7);
}

// Calls on an unknown window fail and its capture flag is nullopt; an existing window starts with
// the flag false. A second window under a used label and a zero width are refused too.
TEST(HostWindows, CallsOnMissingWindowsFailAndTheCaptureFlagIsKept) {
    FakeHost host(config_with_main());
    host.start();
    EXPECT_FALSE(host.show_window("nowhere").ok());
    EXPECT_FALSE(host.set_capture_excluded("nowhere", true).ok());
    EXPECT_EQ(host.capture_excluded("nowhere"), std::nullopt);
    EXPECT_EQ(host.capture_excluded("main"), false);
    EXPECT_TRUE(host.set_capture_excluded("main", true).ok());
    EXPECT_EQ(host.capture_excluded("main"), true);
    EXPECT_FALSE(host.create_window(window_options("main")).ok());
    EXPECT_FALSE(host.set_size("main", {0, 10}).ok());
}

struct LossCase {
    PageLoss loss;
    const char* said;
};

class HostPageLoss : public ::testing::TestWithParam<LossCase> {};

// One loss reloads the page, so page_loads counts the first load and the reload, 2; the log gives
// one line naming the reason.
TEST_P(HostPageLoss, APageThatLostItsProcessIsLoadedAgainAndTheLogSaysWhyOnce) {
    FakeHost host(config_with_main());
    host.start();
    ::testing::internal::CaptureStderr();
    host.lose_page_process("main", GetParam().loss);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("morvi: the page of the window \"main\" lost its web process (") +
                  GetParam().said + "); it is loaded again\n");
    EXPECT_EQ(host.window("main")->page_loads, 2);
    EXPECT_TRUE(host.emit_to("main", "ping", "1").ok()) << "the page loaded anew gets events";
}

INSTANTIATE_TEST_SUITE_P(Reasons, HostPageLoss,
                         ::testing::Values(LossCase{PageLoss::crashed, "it crashed or was killed"},
                                           LossCase{PageLoss::memory_limit,
                                                    "it went over its memory limit"},
                                           LossCase{PageLoss::ended, "it was ended"}),
                         [](const ::testing::TestParamInfo<LossCase>& info) {
                             // Names for the test output; the last return only covers a value
                             // outside the three.
                             switch (info.param.loss) {
                                 case PageLoss::crashed:
                                     return "Crashed";
                                 case PageLoss::memory_limit:
                                     return "OverTheMemoryLimit";
                                 case PageLoss::ended:
                                     return "Ended";
                             }
                             return "Unknown";
                         });

// Each window loses its process three times: the first two reload it, 1 + 2 = 3 loads, and the
// third leaves it alone with one log line.
TEST(HostPages, AThirdLossWithinAMinuteLeavesThePageForItsNotice) {
    FakeHost host(config_with_main());
    host.start();
    ASSERT_TRUE(host.create_window(window_options("side")).ok());
    ASSERT_TRUE(host.set_page_notice("main",
                                     [] {
                                         return PageNotice{"Gone", "Start again"};
                                     })
                    .ok());
    ::testing::internal::CaptureStderr();
    for (int loss = 0; loss < 3; ++loss) {
        host.lose_page_process("main", PageLoss::crashed);
        host.lose_page_process("side", PageLoss::crashed);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    for (const std::string window : {"main", "side"}) {
        SCOPED_TRACE(window);
        EXPECT_EQ(host.window(window)->page_loads, 3) << "loaded again after the first two";
        EXPECT_NE(log.find("morvi: the page of the window \"" + window +
                           "\" lost its web process (it crashed or was killed) 3 times within a "
                           "minute; it is not loaded again\n"),
                  std::string::npos)
            << log;
        // A page left alone takes no events.
        EXPECT_FALSE(host.emit_to(window, "ping", "1").ok()) << "sent to a page not shown";
    }
    ASSERT_TRUE(host.window("main")->page_notice.has_value());
    EXPECT_EQ(host.window("main")->page_notice->title, "Gone");
    EXPECT_EQ(host.window("main")->page_notice->text, "Start again");
    // A window with no notice handler set shows no notice.
    EXPECT_FALSE(host.window("side")->page_notice.has_value()) << "it has no notice of its own";

    // What still comes from the page left alone changes nothing.
    ::testing::internal::CaptureStderr();
    // Once a page is left alone, later losses log nothing and load nothing.
    host.lose_page_process("main", PageLoss::crashed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(host.window("main")->page_loads, 3);
}

TEST(HostPages, EveryFinishedLoadReachesEveryLoadHandler) {
    FakeHost host(config_with_main());
    std::vector<std::string> first;
    std::vector<std::string> second;
    host.add_page_load_handler([&first](const std::string& window) { first.push_back(window); });
    host.add_page_load_handler([&second](const std::string& window) { second.push_back(window); });
    host.start();
    host.finish_page_load("main");
    // The loss reloads the page, yet the handlers get nothing for that until finish_page_load, so
    // each list holds two entries, one for each finished load.
    host.lose_page_process("main", PageLoss::crashed);
    host.finish_page_load("main");
    EXPECT_EQ(first, (std::vector<std::string>{"main", "main"}));
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace morvi::fw
