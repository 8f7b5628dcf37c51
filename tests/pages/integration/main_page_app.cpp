#include "pages/integration/main_page_app.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

namespace morvi::test {

std::string probe_program;
std::filesystem::path artefacts;

bool take_probe_arguments(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <probe> <artefact folder>\n";
        return false;
    }
    probe_program = argv[1];
    artefacts = argv[2];
    return true;
}

void speak_german_with_folders_in_home() {
    setenv("LANGUAGE", "de", 1);
    for (const char* variable :
         {"LC_ALL", "LC_MESSAGES", "LANG", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        unsetenv(variable);
    }
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

const std::vector<std::pair<std::string, std::pair<int, int>>>& window_sizes() {
    static const std::vector<std::pair<std::string, std::pair<int, int>>> sizes{
        {"wide", {680, 800}}, {"narrow", {520, 800}}};
    return sizes;
}

void MainPageApp::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "morvi-main-page-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    support_ = home_ / ".local/share/morvi";
    std::filesystem::create_directories(support_);
    prepare_home();
    probe_ = std::make_unique<ProbeProcess>(
        probe_program, home_.string(), std::map<std::string, std::string>{}, probe_log_.string());
    ASSERT_TRUE(probe_->await("ready"));
    // The probe is ready once its windows are made; the X server may learn of them later.
    ASSERT_TRUE(eventually([&] {
        main_ = x_.find(std::filesystem::path(probe_program).filename().string(), "Morvi");
        return main_ != 0 && x_.mapped(main_);
    }));
    // Storage belongs to the page's origin: scripts wait for the page, not the empty one
    // the web view holds before it.
    ASSERT_TRUE(eventually([&] {
        return run("document.body && document.body.dataset.status ? 'booted' : ''") == "booted";
    }));
}

void MainPageApp::TearDown() {
    probe_.reset();
    std::filesystem::remove_all(home_);
}

std::optional<std::string> MainPageApp::run(const std::string& script) {
    probe_->send("run " + script);
    const std::optional<std::string> answer = probe_->await("value ");
    if (!answer || answer->starts_with("value !")) {
        return std::nullopt;
    }
    return answer->substr(6);
}

bool MainPageApp::order(const std::string& line) {
    probe_->send(line);
    const std::string name = line.substr(0, line.find(' '));
    return probe_->await("done " + name).has_value();
}

bool MainPageApp::load_with(const Storage& storage) {
    // The page in the window stores its preferences once its start is over: a start still under
    // way would write them over the storage given here, just before the reload reads it.
    if (!settled()) {
        return false;
    }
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
    return booted && settled();
}

bool MainPageApp::settled() {
    // What the page shows, read over more than one of its polls (600 ms apart): unchanged, the
    // polls' answers have arrived; the web fonts are loaded too, and the page's start is over (a
    // start slowed down by a busy machine holds still as well, with the controls still locked).
    const std::string shown =
        "document.fonts.status + '|' + (document.body.innerText.includes("
        "(MORVI_MAC_COPY[document.documentElement.lang] || {}).appStartingTitle) ? 'starting' :"
        " 'started') + '|' + document.documentElement.lang + '|' + document.body.dataset.status"
        " + '|' + document.body.innerText.replace(/\\s+/g, ' ')";
    std::optional<std::string> before = run(shown);
    return eventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::optional<std::string> now = run(shown);
        const bool same = now && now == before && now->starts_with("loaded|started|");
        before = std::move(now);
        return same;
    });
}

bool MainPageApp::resize(std::pair<int, int> extent) {
    return order("size " + std::to_string(extent.first) + " " + std::to_string(extent.second)) &&
           eventually(
               [&] { return run("String(window.innerWidth)") == std::to_string(extent.first); });
}

bool MainPageApp::click(const std::string& id) {
    return run("(() => { const e = document.getElementById(" + quoted(id) +
               "); if (!e) return 'none'; e.click(); return 'clicked'; })()") == "clicked";
}

bool MainPageApp::press(const std::string& key) {
    return run_tool({"xdotool", "key", key});
}

void MainPageApp::film(const std::string& scene) {
    if (scene_file_.empty()) {
        scene_file_ = home_ / "scene";
        setenv("MORVI_SIMULATED_CAMERA_SCENE", scene_file_.c_str(), 1);
    }
    // Written aside and renamed, so the camera never reads half a name.
    const std::filesystem::path draft = scene_file_.string() + ".draft";
    std::ofstream(draft) << scene << '\n';
    std::filesystem::rename(draft, scene_file_);
}

bool MainPageApp::start_detection(const Storage& storage) {
    return load_with(storage) && click("focusTab") &&
           eventually([&] { return run("String(primaryAction.disabled)") == "false"; },
                      kCameraPatience) &&
           click("primaryAction") &&
           eventually([&] { return run("document.body.dataset.ring") == "active"; },
                      kCameraPatience);
}

bool MainPageApp::switch_language(const std::string& locale) {
    if (run("document.documentElement.lang") == locale) {
        return true;
    }
    return click("language") &&
           eventually([&] { return run("document.documentElement.lang") == locale; });
}

bool MainPageApp::drawn() {
    // On screen once the page has drawn what it shows now: two animation frames on.
    run("window.__probeDrawn = false; requestAnimationFrame(() => requestAnimationFrame("
        "() => { window.__probeDrawn = true; })); 'asked'");
    return eventually([&] { return run("String(window.__probeDrawn)") == "true"; });
}

bool MainPageApp::screenshot(const std::string& name, const std::string& element) {
    if (element.empty()) {
        // What a click scrolled belongs at the top again: the sticky tab bar heads the shot.
        run("window.scrollTo(0, 0); 'top'");
    } else {
        run("document.getElementById(" + quoted(element) +
            ").scrollIntoView({block: 'center'}); 'there'");
    }
    EXPECT_TRUE(drawn()) << "the page drew no frame for " << name;
    std::filesystem::create_directories(artefacts);
    return run_tool(
        {"import", "-window", std::to_string(main_), (artefacts / (name + ".png")).string()});
}

}  // namespace morvi::test
