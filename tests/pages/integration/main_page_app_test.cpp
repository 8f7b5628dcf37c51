// The main page in the application under Xvfb: WebKitGTK boots it and shows every view in both
// languages at the configured size and at the minimum width (screenshots kept to look at), and
// with diagnostics on the page's records keep reaching the diagnostics file while the window is
// hidden.
// Usage: morvi_main_page_integration <probe> <artefact folder>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/x_display.h"

namespace morvi::test {
namespace {

std::string probe_program;
std::filesystem::path artefacts;

bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool run_tool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    gint status = -1;
    return g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                        nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

// One CSV line's fields; a quoted field may hold commas and doubled quotes.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (quoted && c == '"' && at + 1 < line.size() && line[at + 1] == '"') {
            fields.back() += '"';
            ++at;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

using Storage = std::vector<std::pair<std::string, std::string>>;

// A JavaScript string literal of the text (the texts here hold no line breaks).
std::string quoted(const std::string& text) {
    std::string literal = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            literal += '\\';
        }
        literal += c;
    }
    return literal + "'";
}

class MainPageApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-main-page-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        // Diagnostics files are written when their folder exists.
        diagnostics_ = home_ / "Library/Application Support/Morvi/Diagnostics";
        std::filesystem::create_directories(diagnostics_);
        probe_ = std::make_unique<ProbeProcess>(probe_program, home_.string());
        ASSERT_TRUE(probe_->await("ready"));
        main_ = x_.find(std::filesystem::path(probe_program).filename().string(), "Morvi");
        ASSERT_TRUE(eventually([&] { return main_ != 0 && x_.mapped(main_); }));
        // Storage belongs to the page's origin: scripts wait for the page, not the empty one
        // the web view holds before it.
        ASSERT_TRUE(eventually([&] {
            return run("document.body && document.body.dataset.status ? 'booted' : ''") == "booted";
        }));
    }

    void TearDown() override {
        probe_.reset();
        std::filesystem::remove_all(home_);
    }

    // The script's result in the main page as text; nothing when it fails.
    std::optional<std::string> run(const std::string& script) {
        probe_->send("run " + script);
        const std::optional<std::string> answer = probe_->await("value ");
        if (!answer || answer->starts_with("value !")) {
            return std::nullopt;
        }
        return answer->substr(6);
    }

    bool order(const std::string& line) {
        probe_->send(line);
        const std::string name = line.substr(0, line.find(' '));
        return probe_->await("done " + name).has_value();
    }

    // Loads the page afresh with only these stored values and waits until it has booted and
    // shown the engine's state.
    bool load_with(const Storage& storage) {
        std::string script = "window.__probeOld = true; localStorage.clear();";
        for (const auto& [key, value] : storage) {
            script += " localStorage.setItem(" + quoted(key) + ", " + quoted(value) + ");";
        }
        script += " setTimeout(() => location.reload(), 0); 'reloading'";
        if (run(script) != "reloading") {
            return false;
        }
        const bool booted = eventually([&] {
            const std::optional<std::string> status =
                run("window.__probeOld ? '' : (document.body.dataset.status || '')");
            return status && !status->empty();
        });
        // The first poll's answers and the web fonts settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        return booted;
    }

    bool resize(std::pair<int, int> extent) {
        return order("size " + std::to_string(extent.first) + " " +
                     std::to_string(extent.second)) &&
               eventually([&] {
                   return run("String(window.innerWidth)") == std::to_string(extent.first);
               });
    }

    bool click(const std::string& id) {
        return run("(() => { const e = document.getElementById(" + quoted(id) +
                   "); if (!e) return 'none'; e.click(); return 'clicked'; })()") == "clicked";
    }

    bool screenshot(const std::string& name) {
        // What a click scrolled belongs at the top again: the sticky tab bar heads the shot.
        run("window.scrollTo(0, 0); 'top'");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return run_tool(
            {"import", "-window", std::to_string(main_), (artefacts / (name + ".png")).string()});
    }

    std::filesystem::path home_;
    std::filesystem::path diagnostics_;
    std::unique_ptr<ProbeProcess> probe_;
    XDisplay x_;
    Window main_ = 0;
};

TEST_F(MainPageApp, EveryViewShowsInBothLanguagesAtBothWidths) {
    std::filesystem::create_directories(artefacts);
    const std::vector<std::pair<std::string, std::pair<int, int>>> sizes{{"wide", {680, 800}},
                                                                         {"narrow", {520, 800}}};
    for (const std::string locale : {"de", "en"}) {
        SCOPED_TRACE(locale);
        const std::pair<std::string, std::string> language{"veld-mark.locale.v1", locale};
        ASSERT_TRUE(load_with({language}));
        ASSERT_EQ(run("document.documentElement.lang"), locale);
        for (const auto& [size, extent] : sizes) {
            ASSERT_TRUE(resize(extent));
            ASSERT_TRUE(screenshot("introduction-" + locale + "-" + size));
        }

        ASSERT_TRUE(load_with({language,
                               {"morvi.onboarding.v1", "done"},
                               {"morvi.settings.v3", R"({"developer":true})"}}));
        for (const auto& [size, extent] : sizes) {
            SCOPED_TRACE(size);
            ASSERT_TRUE(resize(extent));
            const std::string suffix = "-" + locale + "-" + size;
            ASSERT_TRUE(click("focusTab"));
            ASSERT_TRUE(screenshot("focus-ready" + suffix));
            ASSERT_TRUE(click("reviewTab"));
            ASSERT_TRUE(screenshot("review" + suffix));
            ASSERT_TRUE(order("control \"settings\""));
            ASSERT_TRUE(eventually([&] {
                return run("document.getElementById('settingsTab').getAttribute('aria-pressed')") ==
                       "true";
            })) << "the menus' Settings event opens the settings";
            ASSERT_TRUE(screenshot("settings" + suffix));
            ASSERT_TRUE(click("developerTab"));
            ASSERT_TRUE(screenshot("developer" + suffix));
        }
    }

    // Without a camera, starting leaves the engine waiting for one to be chosen in the engine's
    // camera dialog; without a window manager that dialog opens in the screen's top left corner,
    // so the main window moves out of its way.
    ASSERT_TRUE(order("move 600 100"));
    ASSERT_TRUE(click("focusTab"));
    ASSERT_TRUE(click("primaryAction"));
    ASSERT_TRUE(eventually([&] { return run("document.body.dataset.status") == "waiting"; }));
    for (const std::string locale : {"en", "de"}) {
        if (run("document.documentElement.lang") != locale) {
            ASSERT_TRUE(click("language"));
            ASSERT_TRUE(eventually([&] { return run("document.documentElement.lang") == locale; }));
        }
        for (const auto& [size, extent] : sizes) {
            ASSERT_TRUE(resize(extent));
            ASSERT_TRUE(screenshot("focus-waiting-" + locale + "-" + size));
        }
    }
}

TEST_F(MainPageApp, DiagnosticsKeepTakingThePageRecordsWhileTheWindowIsHidden) {
    ASSERT_TRUE(
        load_with({{"morvi.onboarding.v1", "done"}, {"morvi.settings.v3", R"({"logging":true})"}}));
    ASSERT_TRUE(order("hide-main"));
    ASSERT_TRUE(eventually([&] { return !x_.mapped(main_); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(diagnostics_)) {
        if (entry.path().extension() == ".csv") {
            files.push_back(entry.path());
        }
    }
    ASSERT_EQ(files.size(), 1u) << "one diagnostics file for the run";
    std::ifstream file(files.front());
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    const std::vector<std::string> header = csv_fields(line);
    const auto column = std::find(header.begin(), header.end(), "js_sequence");
    ASSERT_NE(column, header.end());
    const auto sequence_at = static_cast<std::size_t>(column - header.begin());
    const auto hidden_at = std::find(header.begin(), header.end(), "native_visible");
    ASSERT_NE(hidden_at, header.end());
    const auto visible_at = static_cast<std::size_t>(hidden_at - header.begin());

    std::vector<long> hidden_sequence;
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = csv_fields(line);
        ASSERT_EQ(fields.size(), header.size()) << line;
        const std::string& visible = fields[visible_at];
        if (visible == "0" || visible == "false") {
            hidden_sequence.push_back(fields[sequence_at].empty() ? -1
                                                                  : std::stol(fields[sequence_at]));
        }
    }
    ASSERT_GE(hidden_sequence.size(), 3u) << "rows written while the window was hidden";
    // The file's rows and the page's records both come once a second on their own timers, so
    // a row may now and then repeat the record before it; the records themselves must go on.
    EXPECT_TRUE(std::is_sorted(hidden_sequence.begin(), hidden_sequence.end()));
    EXPECT_GE(hidden_sequence.back() - hidden_sequence.front(),
              static_cast<long>(hidden_sequence.size()) - 2);
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: morvi_main_page_integration <probe> <artefact folder>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::artefacts = argv[2];
    return RUN_ALL_TESTS();
}
