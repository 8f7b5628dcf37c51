// The main page in a probe of the application under Xvfb, driven as its user and its shell would:
// scripts run in the page, orders go to the probe, screenshots of the window go to the artefact
// folder. Shared by the tests of the application with and without a camera.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/test_tools.h"
#include "main/fw/integration/x_display.h"

namespace morvi::test {

// Set by each test program's main from its arguments.
extern std::string probe_program;
extern std::filesystem::path artefacts;

// For a test program's main, after gtest has taken its flags: `<probe> <artefact folder>` into
// probe_program and artefacts; false, with the usage told, when the arguments are not those.
bool take_probe_arguments(int argc, char** argv);

// For a test program's main: the system speaks German (LANGUAGE "de", no other locale variable),
// and the application's folders lie in the test's HOME (no XDG folder variable).
void speak_german_with_folders_in_home();

// Whether the condition comes to hold; the default patience only catches a hang.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = std::chrono::seconds(30));

// Starting the camera loads the detector's models and waits for its first analysed frames; under
// the sanitizers on a busy machine that takes a while.
constexpr std::chrono::seconds kCameraPatience{90};

using Storage = std::vector<std::pair<std::string, std::string>>;

class MainPageApp : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Lays files into the new HOME before the probe starts there.
    virtual void prepare_home() {}

    // The script's result in the main page as text; nothing when it fails.
    std::optional<std::string> run(const std::string& script);
    bool order(const std::string& line);
    // Loads the page afresh with only these stored values and waits until it has booted and
    // shown the engine's state.
    bool load_with(const Storage& storage);
    // Waits until the page's web fonts are loaded and what it shows holds still over its polls.
    bool settled();
    bool resize(std::pair<int, int> extent);
    bool click(const std::string& id);
    // A key as the keyboard sends it (xdotool's names: "Tab", "shift+Tab", "Return"), to the
    // window with the keyboard focus.
    static bool press(const std::string& key);
    // On the probe with the simulated webcam: it films this scene ("face", "hand-at-mouth",
    // "empty") from now on. Called first in prepare_home, the probe inherits the file's name.
    void film(const std::string& scene);
    // Starts detection from the focus view's button, as the user does, once the page has booted
    // and takes the click (before, it drops it), and waits until the detector sees the face.
    bool start_detection(const Storage& storage = {{"morvi.onboarding.v1", "done"}});
    // Switches the page's language with its own button, as the user does.
    bool switch_language(const std::string& locale);
    // Waits until the page has drawn what it shows now.
    bool drawn();
    // The window as shown, scrolled to the top or, when named, to the element.
    bool screenshot(const std::string& name, const std::string& element = "");

    std::filesystem::path home_;
    std::filesystem::path support_;
    std::filesystem::path scene_file_;
    // Where the probe's standard error goes, when prepare_home names a file; else where the
    // test's goes.
    std::filesystem::path probe_log_;
    std::unique_ptr<ProbeProcess> probe_;
    XDisplay x_;
    Window main_ = 0;
};

// The configured window size and the minimum width.
const std::vector<std::pair<std::string, std::pair<int, int>>>& window_sizes();

}  // namespace morvi::test
