/*
 * Checks the threading rules of FakeHost. Asynchronous commands run away from the UI thread.
 * run_sync runs inline when called on the UI thread, and from another thread it blocks until the
 * test's pump runs the work. Window calls from other threads are carried to the UI thread. After
 * exit, pump and finish, late calls fail instead of blocking. Each test builds a host with one
 * "main" window and starts it before calling it.
 */
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "fw/fake/fake_host.h"

namespace morvi::fw {
namespace {

HostConfig config_with_main() {
    HostConfig config;
    WindowOptions main;
    main.label = "main";
    main.page = "index.html";
    config.windows = {main};
    return config;
}

TEST(HostThreads, AnAsynchronousCommandRunsOffTheUiThread) {
    FakeHost host(config_with_main());
    // Starts true, so the check below also fails if the handler never ran.
    std::atomic<bool> ran_on_ui{true};
    host.register_async_command("capture_allowed", [&](const CommandCall& call) {
        ran_on_ui = host.is_ui_thread();
        return CommandResult::value(call.args);
    });
    host.start();
    EXPECT_EQ(host.invoke("main", "capture_allowed", "[false]"), R"({"value":[false]})");
    EXPECT_FALSE(ran_on_ui);
}

TEST(HostThreads, RunSyncWaitsForTheUiThreadAndRunsInlineThere) {
    FakeHost host(config_with_main());
    host.start();
    bool inline_ran = false;
    EXPECT_TRUE(host.run_sync([&] { inline_ran = true; }));
    EXPECT_TRUE(inline_ran);

    // A default id means the work has not run yet, and the pump below watches for it to change.
    std::thread::id ran_on;
    auto waited = std::async(std::launch::async, [&] {
        return host.run_sync([&] { ran_on = std::this_thread::get_id(); });
    });
    // The test thread is the UI thread here, so it must pump for the work posted by the other
    // thread to run there.
    host.pump_until([&] { return ran_on != std::thread::id{}; });
    EXPECT_TRUE(waited.get());
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(HostThreads, WindowCallsFromOtherThreadsAreCarriedToTheUiThread) {
    FakeHost host(config_with_main());
    host.start();
    auto hidden = std::async(std::launch::async, [&] { return host.hide_window("main").ok(); });
    host.pump_until([&] { return !host.window("main")->visible; });
    EXPECT_TRUE(hidden.get());
}

TEST(HostThreads, CallsAfterTheApplicationStoppedFailInsteadOfWaiting) {
    FakeHost host(config_with_main());
    host.start();
    // The host is stopped fully, in this order, before the late calls are made from another
    // thread.
    host.exit(0);
    host.pump();
    host.finish();
    auto late = std::async(std::launch::async, [&] {
        return std::make_pair(host.run_sync([] {}), host.emit_to("main", "e", "1").ok());
    });
    EXPECT_EQ(late.get(), std::make_pair(false, false));
}

}  // namespace
}  // namespace morvi::fw
