// The application's test build on a simulated webcam, run under strace with HOME and the XDG folder
// variables in a temporary folder, through one detection with a face and a hand: everything it
// and its web processes make or write under HOME lies in the application's three folders (only
// named caches of system libraries may sit beside them), and none of them opens an IP socket.
// Run under with_xvfb.sh and dbus-run-session. Usage:
//   morvi_written_files_integration <probe on the simulated camera> <strace>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/fw/integration/probe_process.h"
#include "traced_writes.h"

namespace morvi::test {
namespace {

std::string probe_program;
std::string strace_program;

// Starting the camera loads the detector's models and waits for its first analysed frames; under
// the sanitizers and the tracer on a busy machine that takes a while.
constexpr std::chrono::seconds kCameraPatience{120};

// Caches that system libraries keep on their own in the cache folder.
const std::set<std::string> kLibraryCaches = {"fontconfig", "mesa_shader_cache"};

bool eventually(const std::function<bool()>& condition, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

class WrittenFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-written-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        data_ = home_ / "data";
        cache_ = home_ / "cache";
        config_ = home_ / "config";
        runtime_ = home_ / "runtime";
        trace_ = root_ / "trace";
        // The XDG folders exist, as in a desktop session, at places of their own: a library that
        // ignored a variable and wrote to its default would be seen.
        for (const std::filesystem::path& folder : {data_, cache_, config_, runtime_}) {
            std::filesystem::create_directories(folder);
        }
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(trace_);
        film("face");
    }

    void TearDown() override {
        probe_.reset();
        std::filesystem::remove_all(root_);
    }

    // Written aside and renamed, so the camera never reads half a name.
    void film(const std::string& scene) {
        const std::filesystem::path draft = root_ / "scene.draft";
        std::ofstream(draft) << scene << '\n';
        std::filesystem::rename(draft, root_ / "scene");
    }

    void launch() {
        const std::map<std::string, std::string> environment = {
            {"XDG_DATA_HOME", data_.string()},
            {"XDG_CACHE_HOME", cache_.string()},
            {"XDG_CONFIG_HOME", config_.string()},
            {"XDG_RUNTIME_DIR", runtime_.string()},
            {"MORVI_SIMULATED_CAMERA_SCENE", (root_ / "scene").string()}};
        // Each thread's calls in a file of its own, descriptors named by their paths, only the
        // calls that succeeded.
        const std::vector<std::string> tracer = {strace_program,
                                                 "-f",
                                                 "-ff",
                                                 "-qq",
                                                 "--seccomp-bpf",
                                                 "-y",
                                                 "-s4096",
                                                 "-estatus=successful",
                                                 std::string("-etrace=") + kTracedCalls,
                                                 "-o",
                                                 (trace_ / "trace").string()};
        probe_ =
            std::make_unique<ProbeProcess>(probe_program, home_.string(), environment, "", tracer);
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

    bool page_shows(const std::string& script, const std::string& value) {
        return eventually([&] { return run(script) == value; }, kCameraPatience);
    }

    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path data_;
    std::filesystem::path cache_;
    std::filesystem::path config_;
    std::filesystem::path runtime_;
    std::filesystem::path trace_;
    std::unique_ptr<ProbeProcess> probe_;
};

TEST_F(WrittenFiles, ADetectionWritesOnlyIntoTheApplicationsFolders) {
    launch();
    ASSERT_TRUE(probe_->await("ready"));
    ASSERT_TRUE(
        page_shows("document.body && document.body.dataset.status ? 'booted' : ''", "booted"));
    // What the focus view's start button calls.
    ASSERT_EQ(run("window.__MORVI__.invoke('native_start', {style: 'soft-focus', intensity: 2});"
                  " 'starting'"),
              "starting");
    ASSERT_TRUE(page_shows("document.body.dataset.status", "active")) << "the face was not seen";
    film("hand-at-mouth");
    ASSERT_TRUE(page_shows("document.body.dataset.hint", "true")) << "the hand gave no cue";
    run("window.__MORVI__.invoke('close_app', {}); 'closing'");
    EXPECT_EQ(probe_->wait(), 0);

    const TracedRun traced = read_trace(trace_);
    ASSERT_FALSE(traced.written.empty()) << "nothing was traced: the trace did not work";
    EXPECT_EQ(traced.unplaced, std::vector<std::string>{});
    EXPECT_EQ(traced.ip_sockets, std::vector<std::string>{});
    const std::vector<std::filesystem::path> own = {data_ / "morvi", cache_ / "morvi",
                                                    runtime_ / "morvi"};
    std::set<std::string> elsewhere;
    std::set<std::string> in_own;
    for (const std::filesystem::path& path : traced.written) {
        if (!inside(path, home_)) {
            continue;
        }
        bool allowed = false;
        for (const std::filesystem::path& folder : own) {
            allowed = allowed || path == folder || inside(path, folder);
        }
        const bool library_cache =
            inside(path, cache_) &&
            kLibraryCaches.contains(path.lexically_relative(cache_).begin()->string());
        if (allowed) {
            in_own.insert(path.lexically_relative(home_).string());
        } else if (!library_cache) {
            elsewhere.insert(path.lexically_relative(home_).string());
        }
    }
    EXPECT_EQ(elsewhere, std::set<std::string>{}) << "written under HOME outside the folders";
    // The run did keep its files: the preferences at least.
    EXPECT_TRUE(in_own.contains("data/morvi/preferences.json")) << in_own.size() << " written";
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <probe> <strace>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    morvi::test::strace_program = argv[2];
    return RUN_ALL_TESTS();
}
