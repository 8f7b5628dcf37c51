// The application under Xvfb with its own session bus and no camera, started with detection on:
// the tray's status line, read over D-Bus, follows the engine through the camera choice. Usage:
//   morvi_bridge_integration <probe application> <xdotool>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_process.h"
#include "notifier_watcher.h"
#include "tray_menu.h"

namespace morvi::test {
namespace {

// Set by main from the command line before any test runs.
std::string probe_program;
std::string xdotool;
// Points at the watcher owned by main, which outlives every test.
NotifierWatcher* watcher = nullptr;

// The entry count requested from the tray menu; the test asserts that the menu has exactly this
// many entries.
constexpr std::size_t kTrayEntries = 14;

class BridgeApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-bridge-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created
        // folder's name; a failure stops the test before it launches anything.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "home");
    }

    void TearDown() override { std::filesystem::remove_all(root_); }

    // HOME points into the fresh folder, and the language variables are pinned so that the status
    // line matches the German strings the test compares against.
    std::unique_ptr<AppProcess> launch() {
        return std::make_unique<AppProcess>(probe_program,
                                            std::map<std::string, std::optional<std::string>>{
                                                {"HOME", (root_ / "home").string()},
                                                {"LANGUAGE", "de"},
                                                {"LC_ALL", std::nullopt},
                                                {"LC_MESSAGES", std::nullopt},
                                                {"LANG", std::nullopt},
                                            });
    }

    // Reads the status line until it shows the text, doing `meanwhile` between reads; the last
    // text read.
    static std::string await_status(TrayMenu& menu, const std::string& text,
                                    const std::function<void()>& meanwhile = {}) {
        // The last status read is returned even on timeout, so a failed EXPECT_EQ shows what the
        // tray actually said.
        std::string status;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<Entry> entries = menu.entries(kTrayEntries);
            // The first menu entry is the status line; a menu that cannot be read counts as an
            // empty status.
            status = entries.empty() ? "" : entries.front().label;
            if (status == text) {
                break;
            }
            // meanwhile runs only while the text has not appeared, once per 200 ms poll.
            if (meanwhile) {
                meanwhile();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return status;
    }

    std::filesystem::path root_;
};

TEST_F(BridgeApp, TheStatusLineFollowsTheEngineThroughACancelledCameraChoice) {
    std::unique_ptr<AppProcess> app = launch();
    // The tray item is matched to the launched process by its pid.
    const std::optional<NotifierItem> item = watcher->await_item(app->pid());
    ASSERT_TRUE(item.has_value()) << "the application registered no tray item";
    TrayMenu menu(*item);

    EXPECT_EQ(await_status(menu, "Kamera auswählen …"), "Kamera auswählen …");

    // The choice is a modal dialog with the keyboard focus; Escape cancels it.
    const std::string escape = xdotool + " key Escape";
    // Escape is sent again on every poll until the status changes, so a key press that arrives
    // before the dialog exists does not leave the test waiting.
    EXPECT_EQ(
        await_status(menu, "Erkennung: beendet",
                     [&escape] { [[maybe_unused]] int ignored = std::system(escape.c_str()); }),
        "Erkennung: beendet");
    const std::vector<Entry> entries = menu.entries(kTrayEntries);
    ASSERT_EQ(entries.size(), kTrayEntries);
    // After the choice is cancelled, the pause entry and the snooze entry must both be disabled.
    EXPECT_FALSE(entries[3].enabled) << "pause";
    EXPECT_FALSE(entries[5].enabled) << "snooze";

    // SIGTERM must give a clean exit with status 0.
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0);
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the count covers only the two
    // positional arguments.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <probe application> <xdotool>\n", argv[0]);
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::xdotool = argv[2];
    // A single watcher serves the whole run; the global pointer refers to this local.
    morvi::test::NotifierWatcher watcher;
    morvi::test::watcher = &watcher;
    return RUN_ALL_TESTS();
}
