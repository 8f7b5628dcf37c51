// The application as shipped, under Xvfb with its own session bus, a temporary HOME and no camera:
// its tray menu read and clicked over D-Bus, and its exit, also while a dialog is open; its start
// whatever stands at the locale file's name. Usage:
//   morvi_shell_integration <morvi> <flush counter library>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app_process.h"
#include "files/locale_file.h"
#include "notifier_watcher.h"
#include "support/scoped_environment.h"
#include "tray_menu.h"
#include "x_windows.h"

namespace morvi::test {
namespace {

std::string app_program;
std::string flush_counter;
NotifierWatcher* watcher = nullptr;

struct Expected {
    std::string label;  // empty: a separator
    bool enabled;
};

const std::vector<Expected> kGermanMenu{
    {"Status: bereit", false},
    {"", true},
    {"Morvi öffnen", true},
    {"Pausieren", false},
    {"", true},
    {"Snooze · 15 Minuten", false},
    {"Snooze · 30 Minuten", false},
    {"Snooze · 60 Minuten", false},
    {"", true},
    {"Probe-Hinweis anzeigen", true},
    {"", true},
    {"Einstellungen öffnen", true},
    {"", true},
    {"Morvi beenden", true},
};

const std::vector<Expected> kEnglishMenu{
    {"Status: ready", false},
    {"", true},
    {"Open Morvi", true},
    {"Pause", false},
    {"", true},
    {"Snooze · 15 minutes", false},
    {"Snooze · 30 minutes", false},
    {"Snooze · 60 minutes", false},
    {"", true},
    {"Show a sample cue", true},
    {"", true},
    {"Open Settings", true},
    {"", true},
    {"Quit Morvi", true},
};

class ShellApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        std::filesystem::create_directories(home_);
    }

    void TearDown() override { std::filesystem::remove_all(root_); }

    // The system prefers German; there is no camera to find.
    std::unique_ptr<AppProcess> launch() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The counter is preloaded ahead of the sanitizer's runtime, which it would refuse.
        const std::string asan_options =
            std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0";
        return std::make_unique<AppProcess>(app_program,
                                            std::map<std::string, std::optional<std::string>>{
                                                {"HOME", home_.string()},
                                                {"XDG_DATA_HOME", data_home().string()},
                                                {"LANGUAGE", "de"},
                                                {"LC_ALL", std::nullopt},
                                                {"LC_MESSAGES", std::nullopt},
                                                {"LANG", std::nullopt},
                                                {"LD_PRELOAD", flush_counter},
                                                {"MORVI_TEST_FLUSH_LOG", flushes_file().string()},
                                                {"ASAN_OPTIONS", asan_options},
                                            });
    }

    std::filesystem::path flushes_file() const { return root_ / "flushes"; }
    std::filesystem::path data_home() const { return home_ / ".local/share"; }

    // Where the application keeps the locale file in the test's home, by its own rule.
    std::filesystem::path locale_path() const {
        const ScopedEnvironment home("HOME", home_.string());
        const ScopedEnvironment data("XDG_DATA_HOME", data_home().string());
        return locale_file().value();
    }

    int flushes() const {
        std::ifstream file(flushes_file());
        int count = 0;
        for (std::string line; std::getline(file, line);) {
            count += line == "flush" ? 1 : 0;
        }
        return count;
    }

    void choose_english() {
        std::filesystem::create_directories(locale_path().parent_path());
        std::ofstream(locale_path()) << "en\n";
    }

    // Reads the tray menu and compares it entry by entry; the id of the last entry, the quit
    // entry.
    static std::optional<std::int32_t> expect_menu(AppProcess& app,
                                                   const std::vector<Expected>& expected,
                                                   std::unique_ptr<TrayMenu>& menu) {
        const std::optional<NotifierItem> item = watcher->await_item(app.pid());
        if (!item) {
            ADD_FAILURE() << "the application registered no tray item";
            return std::nullopt;
        }
        menu = std::make_unique<TrayMenu>(*item);
        const std::vector<Entry> entries = menu->entries(expected.size());
        EXPECT_EQ(entries.size(), expected.size());
        if (entries.size() != expected.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].separator, expected[i].label.empty()) << i;
            if (!expected[i].label.empty()) {
                EXPECT_EQ(entries[i].label, expected[i].label) << i;
                EXPECT_EQ(entries[i].enabled, expected[i].enabled) << expected[i].label;
            }
        }
        return entries.back().id;
    }

    // Closes the main window for the first time, which leaves the background notice on screen.
    static void open_background_notice() {
        XWindows windows;
        ASSERT_TRUE(windows.close("Morvi")) << "the main window was not shown";
        ASSERT_TRUE(windows.await_dialog()) << "the background notice was not shown";
    }

    std::filesystem::path root_;
    std::filesystem::path home_;
};

// An open dialog must not keep the application from quitting: a dialog with a loop of its own
// would outlive the quit, and the kill that follows at logout would lose the day's statistics.
// The wait's limit catches such a dialog; how long the end took is printed.
std::optional<int> timed_exit(AppProcess& app) {
    const auto asked = std::chrono::steady_clock::now();
    const std::optional<int> code = app.wait();
    std::cout << "the application ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - asked)
                     .count()
              << " ms after it was asked to\n";
    return code;
}

TEST_F(ShellApp, TheTrayMenuReadsInGermanAndItsQuitEntryEndsTheAppAfterOneSave) {
    std::unique_ptr<AppProcess> app = launch();
    std::unique_ptr<TrayMenu> menu;
    const std::optional<std::int32_t> quit = expect_menu(*app, kGermanMenu, menu);
    ASSERT_TRUE(quit.has_value());
    EXPECT_EQ(flushes(), 0);

    menu->click(*quit);
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(flushes(), 1);
}

TEST_F(ShellApp, TheLocaleFileGivesAnEnglishMenuAndSigtermEndsTheAppAfterOneSave) {
    choose_english();
    std::unique_ptr<AppProcess> app = launch();
    std::unique_ptr<TrayMenu> menu;
    ASSERT_TRUE(expect_menu(*app, kEnglishMenu, menu).has_value());

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(flushes(), 1);
}

TEST_F(ShellApp, WithTheBackgroundNoticeOpenTheTraysQuitEndsTheAppAtOnceAfterOneSave) {
    std::unique_ptr<AppProcess> app = launch();
    std::unique_ptr<TrayMenu> menu;
    const std::optional<std::int32_t> quit = expect_menu(*app, kGermanMenu, menu);
    ASSERT_TRUE(quit.has_value());
    open_background_notice();

    menu->click(*quit);
    EXPECT_EQ(timed_exit(*app), 0);
    EXPECT_EQ(flushes(), 1);
}

TEST_F(ShellApp, WithTheBackgroundNoticeOpenSigtermEndsTheAppAtOnceAfterOneSave) {
    std::unique_ptr<AppProcess> app = launch();
    std::unique_ptr<TrayMenu> menu;
    ASSERT_TRUE(expect_menu(*app, kGermanMenu, menu).has_value());
    open_background_notice();

    app->signal(SIGTERM);
    EXPECT_EQ(timed_exit(*app), 0);
    EXPECT_EQ(flushes(), 1);
}

struct LocaleCase {
    const char* name;
    std::function<void(const std::filesystem::path& file)> place;
    bool english;
};

// Whatever stands at the locale file's name, the application starts, shows its window, speaks a
// language and ends on SIGTERM: only a small regular file naming a language is read; anything
// else leaves the system's language (German here) in charge.
TEST_F(ShellApp, WhateverStandsAtTheLocaleFilesNameTheAppStartsAndEndsOnSigterm) {
    const auto write = [](const std::string& content) {
        return [content](const std::filesystem::path& file) {
            std::ofstream(file, std::ios::binary) << content;
        };
    };
    const std::vector<LocaleCase> cases{
        {"a good file", write("en\n"), true},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, false},
        {"a FIFO", [](const auto& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
        {"a link to /dev/zero",
         [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }, false},
        {"a sparse file of one GiB",
         [](const auto& file) {
             std::ofstream(file) << "en\n";
             std::filesystem::resize_file(file, std::uintmax_t{1} << 30);
         },
         false},
        {"bytes that are not UTF-8", write("\xff\xfe\xfd\n"), false},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(locale_path().parent_path());
        c.place(locale_path());

        std::unique_ptr<AppProcess> app = launch();
        EXPECT_TRUE(XWindows().await_shown("Morvi")) << "no window within half a minute";
        std::unique_ptr<TrayMenu> menu;
        EXPECT_TRUE(expect_menu(*app, c.english ? kEnglishMenu : kGermanMenu, menu).has_value());

        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(), 0);
    }
}

// Run in a Wayland session with XWayland: the application's windows live on the X display, where
// the overlay lies over everything and lets every click through.
using ShellAppInAWaylandSession = ShellApp;

TEST_F(ShellAppInAWaylandSession, TheWindowsAreXWindowsAndTheOverlayLetsClicksThrough) {
    std::unique_ptr<AppProcess> app = launch();
    XWindows windows;
    const std::optional<XWindows::Facts> main =
        windows.await_facts("Morvi", [](const XWindows::Facts&) { return true; });
    ASSERT_TRUE(main) << "the main window is not on the X display";
    EXPECT_FALSE(main->override_redirect);
    const std::optional<XWindows::Facts> overlay =
        windows.await_facts("Morvi Hinweis", [](const XWindows::Facts& facts) {
            return facts.override_redirect && facts.input_rectangles == 0;
        });
    ASSERT_TRUE(overlay) << "the overlay window is not on the X display";
    EXPECT_TRUE(overlay->override_redirect);
    EXPECT_EQ(overlay->input_rectangles, 0);

    app->signal(SIGTERM);
    EXPECT_EQ(timed_exit(*app), 0);
    EXPECT_EQ(flushes(), 1);
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <morvi> <flush counter library>\n", argv[0]);
        return 2;
    }
    morvi::test::app_program = argv[1];
    morvi::test::flush_counter = argv[2];
    morvi::test::NotifierWatcher watcher;
    morvi::test::watcher = &watcher;
    return RUN_ALL_TESTS();
}
