// The application's files on homes of all kinds, in its test build on a simulated webcam under
// Xvfb with a compositing manager and a tray watcher: under umask 000 every path in its folders
// is private; on a home that takes no files (read-only, full, its folder a file, a symbolic-link
// loop) it still starts, shows its window and tray, gives a cue and leaves what was stored as it
// was; a link, a FIFO, a device or a folder at the name of a file it appends to or of its tray
// icon's image is left as it is, at a store's name anything but a folder is replaced by the store
// (what a link led to left as it was), each told once, and the application goes on answering; a
// link at the preferences loses nothing of a run by the next start; the pages' storage copies of
// killed runs on a read-only home go at the next start, those of running ones stay; the tray
// icon's image lies in the runtime folder while the application runs; a disk that fills up while
// it runs is told once a file; an earlier version's folder is moved once, and stays in use when it
// cannot be moved; a signal that ends the run stores the review counted up to it; one at any
// moment of the start (in the middle of that move too), or a second one while stopped WebKit
// processes hold up the end, still ends the run with code 0, the end within its bound, leaving
// neither the tray icon's image nor the pages' storage copy behind; WebKit's processes inherit
// none of those signals blocked.
// The test runs in a mount namespace of its own, where it mounts small file systems for the
// homes that need them; where mounting is not allowed those cases are skipped.
// Usage: morvi_home_integration <simulated probe>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fw/gtk/child_processes.h"
#include "main/fw/integration/desktop_view.h"
#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/test_tools.h"
#include "notifier_watcher.h"
#include "support/what_stands_at.h"
#include "tray_menu.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string probe_program;
NotifierWatcher* watcher = nullptr;
// Why this test cannot mount file systems; nothing when it can.
std::optional<std::string> mounts_refused;

constexpr std::size_t kTrayEntries = 14;

bool eventually(const std::function<bool()>& condition, milliseconds patience = seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Every path below the folder with what it holds: a file its bytes, a link its target.
std::map<fs::path, std::string> stored_under(const fs::path& folder) {
    std::map<fs::path, std::string> stored;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (entry->is_symlink()) {
            stored[entry->path()] = "-> " + fs::read_symlink(entry->path()).string();
        } else if (entry->is_regular_file()) {
            stored[entry->path()] = read(entry->path());
        } else {
            stored[entry->path()] = "(folder)";
        }
    }
    return stored;
}

// A review of one day, stored as the engine stores it: JSON text as data.
std::string preferences_with_a_review() {
    const std::string review = R"({"2024-03-09":{"moments":7}})";
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(review.data()), review.size());
    const std::string text =
        std::string(R"({"morvi.native.review.v1": {"data": ")") + encoded + "\"}}\n";
    g_free(encoded);
    return text;
}

// One run of the application's test build on a home, its standard error in a file beside it.
class RunningApp {
  public:
    RunningApp(const fs::path& home, const fs::path& log,
               std::map<std::string, std::string> environment)
        : log_(log), probe_(probe_program, home.string(), environment, log.string()) {}

    // Once the program's own code runs, before anything of the application.
    bool started() { return probe_.await("started").has_value(); }

    // Once the shell is set up; notes the language it started in.
    bool ready() {
        const std::string prefix = "ready ";
        const std::optional<std::string> line = probe_.await(prefix);
        if (line) {
            started_language_ = line->substr(prefix.size());
        }
        return line.has_value();
    }

    // The shell's language from its start until the main page reports its own (which may change
    // it at any moment after): read from the locale file or the system's.
    const std::string& started_language() const { return started_language_; }

    // The tray item's menu once the application has registered it; its icon image must be
    // readable by the tray host as a PNG file.
    std::unique_ptr<TrayMenu> tray() {
        const std::optional<NotifierItem> item = watcher->await_item(probe_.pid());
        if (!item) {
            ADD_FAILURE() << "no tray item";
            return nullptr;
        }
        auto menu = std::make_unique<TrayMenu>(*item);
        const std::string name = menu->item_text("IconName");
        const std::string themes = menu->item_text("IconThemePath");
        const fs::path icon =
            fs::path(name).is_absolute() ? fs::path(name) : fs::path(themes) / (name + ".png");
        EXPECT_EQ(read(icon).substr(0, 8), "\x89PNG\r\n\x1a\n")
            << "the tray host cannot read the icon " << icon;
        return menu;
    }

    bool window_shown() {
        DesktopView desktop(fs::path(probe_program).filename().string());
        return eventually([&] { return desktop.shown(desktop.titled("Morvi")); });
    }

    // The script's result in the main page as text; nothing when it fails.
    std::optional<std::string> run(const std::string& script) {
        probe_.send("run " + script);
        const std::optional<std::string> answer = probe_.await("value ");
        if (!answer || answer->starts_with("value !")) {
            return std::nullopt;
        }
        return answer->substr(6);
    }

    bool booted() {
        return eventually(
            [&] { return run("document.body && document.body.dataset.status || ''") != ""; },
            seconds(30));
    }

    // Diagnostics on as a user leaves them: stored in the main page's settings, which the page
    // pushes to the shell when it loads again. The page stores its settings once its start has
    // pushed them; only then does a change to them outlast its start.
    bool switch_diagnostics_on() {
        const std::string settings = "'morvi.settings.v3'";
        if (!eventually([&] {
                return run("localStorage.getItem(" + settings + ") === null ? '' : 'stored'") ==
                       "stored";
            })) {
            return false;
        }
        if (run("localStorage.setItem(" + settings + ", JSON.stringify(Object.assign(JSON.parse(" +
                "localStorage.getItem(" + settings + ")), {logging: true}))); " +
                "window.__before = true; setTimeout(() => location.reload(), 0); 'reloading'") !=
            "reloading") {
            return false;
        }
        return eventually(
            [&] { return run("window.__before ? '' : document.body.dataset.status || ''") != ""; },
            seconds(30));
    }

    // The page command's answer as JSON text, or "!" and its error.
    std::string invoke(const std::string& name, const std::string& arguments) {
        const std::string slot = "window.__answer_" + std::to_string(++calls_);
        run("window.__MORVI__.invoke(" + quoted(name) + ", " + arguments + ").then(v => " + slot +
            " = JSON.stringify(v), e => " + slot + " = '!' + e); 'sent'");
        std::optional<std::string> answer;
        eventually([&] {
            answer = run("typeof " + slot + " === 'string' ? " + slot + " : '-pending-'");
            return answer && *answer != "-pending-";
        });
        return answer.value_or("!no answer");
    }

    // Starts detection on the hand held at the mouth: the engine's cue panel comes over the
    // screen.
    bool gives_a_cue() {
        if (invoke("native_start", R"({"style": "soft-focus", "intensity": 2})") != "null") {
            return false;
        }
        DesktopView desktop(fs::path(probe_program).filename().string());
        return eventually([&] { return desktop.shown_cue_panel() != 0; }, seconds(30));
    }

    std::optional<int> end(int signal = SIGTERM) {
        probe_.signal(signal);
        return probe_.wait();
    }

    // The running application's process id; 0 once it has ended.
    int pid() { return probe_.pid(); }
    void signal(int number) { probe_.signal(number); }
    std::optional<int> wait() { return probe_.wait(); }

    // Ends it as SIGKILL does: nothing of its own is cleaned up.
    void kill() {
        probe_.signal(SIGKILL);
        probe_.wait();
    }

    // The review as the engine answers it: today's key and the days it holds; null when the
    // answer is no review.
    nlohmann::json review() {
        const auto answer = nlohmann::json::parse(invoke("native_review", "{}"), nullptr, false);
        if (!answer.is_string()) {
            return nullptr;
        }
        return nlohmann::json::parse(answer.get<std::string>(), nullptr, false);
    }

    // The moments the review holds for the day; today's without one.
    int moments(std::string day = {}) {
        const nlohmann::json answer = review();
        if (!answer.is_object()) {
            return -1;
        }
        if (day.empty()) {
            day = answer.value("today", "");
        }
        const nlohmann::json& days = answer["days"];
        if (!days.contains(day)) {
            return 0;
        }
        return days[day].value("moments", -1);
    }

    // The lines of standard error that contain the text.
    std::vector<std::string> log_lines(const std::string& text) const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            if (line.find(text) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    std::string log() const { return read(log_); }

  private:
    fs::path log_;
    ProbeProcess probe_;
    std::string started_language_;
    int calls_ = 0;
};

// A fresh folder for each test with the home, a scene file for the simulated webcam, and the
// file systems the test mounts, unmounted at the end.
class HomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvi-home-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        fs::create_directories(home_);
        write(scene(), "hand-at-mouth\n");
    }

    void TearDown() override {
        for (auto mount = mounted_.rbegin(); mount != mounted_.rend(); ++mount) {
            umount2(mount->c_str(), MNT_DETACH);
        }
        fs::remove_all(root_);
    }

    fs::path scene() const { return root_ / "scene"; }
    fs::path data() const { return home_ / ".local/share/morvi"; }

    // The simulated webcam films the scene file's scene; the system prefers German.
    std::map<std::string, std::string> environment() const {
        return {{"MORVI_SIMULATED_CAMERA_SCENE", scene().string()}, {"LANGUAGE", "de"}};
    }

    std::unique_ptr<RunningApp> start(std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> variables = environment();
        variables.merge(extra);
        return std::make_unique<RunningApp>(home_, root_ / ("log-" + std::to_string(++runs_)),
                                            variables);
    }

    // A small file system of its own at the folder; false (with the test skipped) where mounting
    // is not allowed.
    bool mount_small(const fs::path& folder) {
        if (mounts_refused) {
            return false;
        }
        fs::create_directories(folder);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=3m,mode=0755") != 0) {
            mounts_refused = std::string("mounting a tmpfs: ") + std::strerror(errno);
            return false;
        }
        mounted_.push_back(folder);
        return true;
    }

    fs::path root_;
    fs::path home_;
    std::vector<fs::path> mounted_;
    int runs_ = 0;
};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(HomeTest, UnderUmask000EveryPathInTheApplicationsFoldersIsPrivate) {
    const fs::path runtime = root_ / "run";
    fs::create_directories(runtime);
    std::unique_ptr<RunningApp> app;
    {
        const mode_t saved = umask(0);
        app = start({{"XDG_RUNTIME_DIR", runtime.string()}});
        umask(saved);
    }
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->tray());
    ASSERT_TRUE(app->booted());
    ASSERT_TRUE(app->switch_diagnostics_on());
    const auto csv_written = [&] {
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(data() / "Diagnostics", none)) {
            if (entry.path().filename().string().starts_with("morvi-alpha-log-")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(eventually(csv_written)) << "diagnostics stayed off";
    EXPECT_TRUE(app->gives_a_cue()) << "no cue on the simulated webcam";
    const fs::path tray_image = runtime / "morvi/morvi-tray.png";
    ASSERT_TRUE(fs::exists(tray_image)) << "the tray icon's image lies there while Morvi runs";
    EXPECT_EQ(mode_of(tray_image), 0600u);
    EXPECT_EQ(mode_of(runtime / "morvi"), 0700u);
    EXPECT_EQ(app->end(), 0) << app->log();

    // What the run was to leave there is there, and what lives only while it runs is gone, its
    // folder too.
    EXPECT_TRUE(fs::exists(data() / "Diagnostics/morvi-native-camera-debug.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(runtime / "morvi")));
    std::vector<std::string> open;
    int paths = 0;
    for (const fs::path& folder : {data(), home_ / ".cache/morvi"}) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(mode_of(folder), 0700u) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            ++paths;
            const mode_t mode = mode_of(entry.path());
            const bool folder_entry = entry.is_directory() && !entry.is_symlink();
            if (mode != (folder_entry ? 0700u : 0600u) && !entry.is_symlink()) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
                open.push_back(std::string(octal) + " " + entry.path().string());
            }
        }
    }
    std::cout << paths << " paths in the application's folders\n";
    EXPECT_TRUE(open.empty()) << ::testing::PrintToString(open);
}

// A home as the user left it, made one that takes no files.
struct UnwritableHome {
    const char* name;
    bool on_its_own_file_system;  // and then nothing can be added to the application's folders
    std::function<void(const fs::path& home)> take_away;  // after the stored files are laid out
    int folders_reported;  // lines in the log: each folder that takes no files, once
};

void PrintTo(const UnwritableHome& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableHomeTest : public HomeTest, public ::testing::WithParamInterface<UnwritableHome> {};

TEST_P(UnwritableHomeTest, StartsShowsItselfGivesACueAndLeavesWhatWasStored) {
    const UnwritableHome& c = GetParam();
    if (c.on_its_own_file_system && !mount_small(home_)) {
        GTEST_SKIP() << "mounting is not allowed here (" << *mounts_refused << ")";
    }
    write(data() / "preferences.json", preferences_with_a_review());
    write(data() / "locale", "en\n");
    c.take_away(home_);
    const std::map<fs::path, std::string> before = stored_under(home_);

    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    const std::unique_ptr<TrayMenu> tray = app->tray();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(app->window_shown());
    ASSERT_TRUE(app->booted());
    EXPECT_TRUE(app->gives_a_cue()) << "no cue on the simulated webcam";
    EXPECT_EQ(app->end(), 0) << app->log();

    const std::map<fs::path, std::string> after = stored_under(home_);
    for (const auto& [path, bytes] : before) {
        const auto kept = after.find(path);
        EXPECT_TRUE(kept != after.end() && kept->second == bytes) << path << " changed";
    }
    if (c.on_its_own_file_system) {
        for (const auto& [path, bytes] : after) {
            const std::string added = path.lexically_relative(home_).string();
            EXPECT_TRUE(before.contains(path) ||
                        !(added.starts_with(".local") || added.starts_with(".cache/morvi")))
                << path << " was added";
        }
    }
    // One line for each folder that takes no files, one at the end for what may be lost as the
    // application's folder took none up to it, and no other line about the home.
    std::vector<std::string> said = app->log_lines("takes no files");
    EXPECT_EQ(static_cast<int>(said.size()), c.folders_reported) << app->log();
    const std::vector<std::string> lost = app->log_lines("may be lost");
    EXPECT_EQ(lost.size(), 1u) << app->log();
    said.insert(said.end(), lost.begin(), lost.end());
    EXPECT_EQ(app->log_lines(home_.string()), said) << app->log();
}

void fill(const fs::path& home) {
    std::ofstream filler(home / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        filler.flush();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Homes, UnwritableHomeTest,
    ::testing::Values(UnwritableHome{"ReadOnly", true,
                                     [](const fs::path& home) {
                                         ASSERT_EQ(mount("tmpfs", home.c_str(), "tmpfs",
                                                         MS_REMOUNT | MS_RDONLY, nullptr),
                                                   0)
                                             << std::strerror(errno);
                                     },
                                     3},
                      UnwritableHome{"Full", true, fill, 3},
                      UnwritableHome{"TheApplicationsFolderIsAFile", false,
                                     [](const fs::path& home) {
                                         fs::remove_all(home / ".local/share/morvi");
                                         write(home / ".local/share/morvi", "not a folder");
                                     },
                                     2},
                      UnwritableHome{"ASymbolicLinkLoopInItsPath", false,
                                     [](const fs::path& home) {
                                         fs::remove_all(home / ".local/share");
                                         fs::create_symlink("share", home / ".local/share");
                                     },
                                     2}),
    [](const auto& info) { return std::string(info.param.name); });

// What stands at a name, not followed, and for a folder what it holds.
std::string what_is_kept_at(const fs::path& path) {
    std::string what = what_stands_at(path);
    if (fs::is_directory(fs::symlink_status(path))) {
        for (const auto& [inside, bytes] : stored_under(path)) {
            what += " " + inside.filename().string() + "=" + bytes;
        }
    }
    return what;
}

// Something that is no regular file of Morvi's, put at one of its names; `foreign` is someone
// else's file (a JSON object, as another program's settings) and `device` a device node.
struct OddThing {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& foreign, const fs::path& device)> place;
};

void PrintTo(const OddThing& c, std::ostream* out) {
    *out << c.name;
}

class OddThingsTest : public HomeTest, public ::testing::WithParamInterface<OddThing> {
  protected:
    // Whether the file is one of the stores, written whole in place of whatever is no folder.
    bool is_store(const fs::path& file) const {
        return file == data() / "preferences.json" || file == data() / "locale";
    }

    // A device of the test's own where it may make one (as root), so that a fault cannot touch
    // the system's; else the system's null device, which only root could replace.
    fs::path device() {
        const fs::path own = root_ / "device";
        if (mknod(own.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
            return own;
        }
        return "/dev/null";
    }
};

TEST_P(OddThingsTest, AreToldOnceTouchNothingBehindThemAndNeverStopTheApplication) {
    const fs::path runtime = root_ / "run";
    const fs::path foreign = root_ / "foreign.json";
    write(foreign, "{\"someone else's\": true}\n");
    const fs::path device_node = device();
    // What each name held as it was placed there, before the application could move it.
    std::map<fs::path, std::string> before;
    const auto place = [&](const fs::path& at) {
        fs::create_directories(at.parent_path());
        GetParam().place(at, foreign, device_node);
        before[at] = what_is_kept_at(at);
    };
    fs::create_directories(runtime / "morvi");
    fs::permissions(runtime / "morvi", fs::perms::owner_all);
    // Where the application writes at start or as soon as it runs.
    std::vector<fs::path> names = {data() / "preferences.json", runtime / "morvi/morvi-tray.png",
                                   data() / "Diagnostics/morvi-native-camera-debug.txt"};
    for (const fs::path& name : names) {
        place(name);
    }

    std::unique_ptr<RunningApp> app = start({{"XDG_RUNTIME_DIR", runtime.string()}});
    ASSERT_TRUE(app->ready()) << app->log();
    const std::unique_ptr<TrayMenu> tray = app->tray();
    ASSERT_TRUE(tray);
    ASSERT_TRUE(app->booted());
    // The run's diagnostics files, before diagnostics are switched on.
    const std::string answer = app->invoke("spike_log_path", "{}");
    ASSERT_TRUE(answer.size() > 2 && answer.front() == '"') << answer;
    const fs::path csv = answer.substr(1, answer.size() - 2);
    fs::path cue_log = csv;
    cue_log.replace_filename("morvi-alpha-hints-" +
                             csv.stem().string().substr(std::string("morvi-alpha-log-").size()) +
                             ".log");
    for (const fs::path& name : {csv, cue_log}) {
        place(name);
        names.push_back(name);
    }
    // The language chosen on the page, which it tells the shell at its next start; until then
    // the page's start removes the locale file, whatever stands there.
    ASSERT_EQ(app->run("localStorage.setItem('veld-mark.locale.v1', 'en'); 'chosen'"), "chosen");
    ASSERT_TRUE(app->switch_diagnostics_on());
    names.push_back(data() / "locale");
    fs::remove(names.back());  // the choice the page's start stored
    place(names.back());

    // Writes at every name: a language chosen, the camera remembered, rows, cue and camera lines.
    EXPECT_EQ(app->invoke("set_app_locale", R"({"locale": "en", "explicit": true})"), "null");
    EXPECT_TRUE(app->gives_a_cue()) << "no cue on the simulated webcam";
    for (const fs::path& name : names) {
        EXPECT_TRUE(eventually([&] { return !app->log_lines(name.string()).empty(); }))
            << "nothing told about " << name << "\n"
            << app->log();
    }
    // Still answering: the page, and the tray over D-Bus.
    EXPECT_EQ(app->run("6 * 7"), "42");
    EXPECT_FALSE(tray->entries(kTrayEntries).empty());
    EXPECT_EQ(app->end(), 0) << app->log();

    EXPECT_EQ(read(foreign), "{\"someone else's\": true}\n");
    EXPECT_EQ(what_stands_at(device_node), "type " + std::to_string(S_IFCHR)) << device_node;
    const bool folder = std::string(GetParam().name) == "Folder";
    for (const fs::path& name : names) {
        // The preferences move aside what they cannot read at start, and start anew beside it.
        const bool at_name = what_is_kept_at(name) == before[name];
        bool aside = false;
        for (const auto& entry : fs::directory_iterator(name.parent_path())) {
            const std::string sibling = entry.path().filename().string();
            aside = aside || (sibling.starts_with(name.filename().string() + ".corrupt-") &&
                              what_is_kept_at(entry.path()) == before[name]);
        }
        if (folder && is_store(name)) {
            // A folder at the preferences' name is moved aside whole, and the store takes the
            // name; one at the locale file's name stays, and the language is not saved.
            const bool preferences = name == data() / "preferences.json";
            EXPECT_EQ(aside, preferences) << name;
            if (preferences) {
                EXPECT_EQ(what_stands_at(name), "type " + std::to_string(S_IFREG)) << name;
            } else {
                EXPECT_TRUE(at_name) << name << " is " << what_is_kept_at(name);
            }
        } else if (is_store(name)) {
            // A store takes the name of anything but a folder.
            EXPECT_EQ(what_stands_at(name), "type " + std::to_string(S_IFREG)) << name;
        } else {
            EXPECT_TRUE(at_name || aside)
                << name << " was " << before[name] << ", is " << what_is_kept_at(name);
        }
        EXPECT_EQ(app->log_lines(name.string()).size(), 1u) << name << "\n" << app->log();
    }
    if (!folder) {
        EXPECT_EQ(read(data() / "locale"), "en\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, OddThingsTest,
    ::testing::Values(
        OddThing{"LinkToAForeignFile", [](const fs::path& at, const fs::path& foreign,
                                          const fs::path&) { fs::create_symlink(foreign, at); }},
        OddThing{"LinkToADevice", [](const fs::path& at, const fs::path&,
                                     const fs::path& device) { fs::create_symlink(device, at); }},
        OddThing{"Fifo", [](const fs::path& at, const fs::path&,
                            const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0) << at; }},
        OddThing{"Folder",
                 [](const fs::path& at, const fs::path&, const fs::path&) {
                     fs::create_directory(at);
                     write(at / "inside", "kept");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Something at the locale file's name that is no regular file, and the log's words for it.
struct AtTheLocaleName {
    const char* name;
    // False when it cannot be made here.
    std::function<bool(const fs::path& at, const fs::path& foreign)> place;
    std::string removed;  // what the log says was removed; the foreign file's path for "@"
};

void PrintTo(const AtTheLocaleName& c, std::ostream* out) {
    *out << c.name;
}

class LocaleRemovalTest : public HomeTest, public ::testing::WithParamInterface<AtTheLocaleName> {};

// The main page has no language of its own, so its start removes whatever stands at the locale
// file's name: the name alone, told once however often it happens in the run.
TEST_P(LocaleRemovalTest, TheNameAloneGoesAndTheLogSaysWhatOnce) {
    const AtTheLocaleName& c = GetParam();
    const fs::path foreign = root_ / "dotfiles/morvi-locale";
    write(foreign, "en\n");
    const fs::path file = data() / "locale";
    fs::create_directories(data());
    if (!c.place(file, foreign)) {
        GTEST_SKIP() << "cannot make " << c.name << " here";
    }
    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->booted());
    ASSERT_TRUE(eventually([&] { return what_stands_at(file) == "nothing"; }))
        << what_stands_at(file);
    // Once more: the page loads again over the same kind of thing.
    ASSERT_TRUE(c.place(file, foreign));
    ASSERT_EQ(app->run("setTimeout(() => location.reload(), 0); 'again'"), "again");
    ASSERT_TRUE(eventually([&] { return what_stands_at(file) == "nothing"; }))
        << what_stands_at(file);
    EXPECT_EQ(app->end(), 0) << app->log();

    EXPECT_EQ(read(foreign), "en\n") << "what the link led to was changed";
    const std::vector<std::string> said = app->log_lines(file.string() + ": removed");
    ASSERT_EQ(said.size(), 1u) << app->log();
    const std::string removed =
        c.removed == "@" ? "the symbolic link to " + foreign.string() : c.removed;
    EXPECT_NE(said.front().find("removed " + removed + " that stood at its name"),
              std::string::npos)
        << said.front();
}

INSTANTIATE_TEST_SUITE_P(
    Names, LocaleRemovalTest,
    ::testing::Values(AtTheLocaleName{"LinkToADotfile",
                                      [](const fs::path& at, const fs::path& foreign) {
                                          fs::create_symlink(foreign, at);
                                          return true;
                                      },
                                      "@"},
                      AtTheLocaleName{"Fifo",
                                      [](const fs::path& at, const fs::path&) {
                                          return mkfifo(at.c_str(), 0600) == 0;
                                      },
                                      "the FIFO"},
                      // One like the null device, made by the test (as root) at the name.
                      AtTheLocaleName{"Device",
                                      [](const fs::path& at, const fs::path&) {
                                          return mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) ==
                                                 0;
                                      },
                                      "the device node"}),
    [](const auto& info) { return std::string(info.param.name); });

// Preferences that cannot be read are moved aside, and the log says where to.
TEST_F(HomeTest, PreferencesThatCannotBeReadAreMovedAsideAndTheLogSaysWhereTo) {
    // A link that leads through a file as if it were a folder: nothing can be read there.
    const fs::path file = data() / "preferences.json";
    const fs::path through = root_ / "synced/not-a-folder/preferences.json";
    write(through.parent_path(), "a file");
    fs::create_directories(data());
    fs::create_symlink(through, file);

    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    EXPECT_EQ(app->end(), 0) << app->log();

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data())) {
        if (entry.path().filename().string().starts_with("preferences.json.corrupt-")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(what_stands_at(aside.front()), "link to " + through.string());
    const std::vector<std::string> said = app->log_lines("cannot be read");
    ASSERT_EQ(said.size(), 1u) << app->log();
    EXPECT_NE(said.front().find("moved aside to " + aside.front().string()), std::string::npos)
        << said.front();
}

// Someone who keeps the preferences in a synced folder: the link is read through, and the first
// save puts the store itself at the name, so that the moments of a run are there after a restart.
TEST_F(HomeTest, ALinkAtThePreferencesKeepsNothingOfARunFromTheNext) {
    const fs::path synced = root_ / "synced/morvi.json";
    write(synced, preferences_with_a_review());
    const fs::path file = data() / "preferences.json";
    fs::create_directories(data());
    fs::create_symlink(synced, file);

    int moments = 0;
    {
        std::unique_ptr<RunningApp> app = start();
        ASSERT_TRUE(app->ready()) << app->log();
        ASSERT_TRUE(app->booted());
        EXPECT_EQ(app->moments("2024-03-09"), 7) << "the review behind the link was not read";
        ASSERT_TRUE(app->gives_a_cue()) << "no cue on the simulated webcam";
        ASSERT_TRUE(eventually([&] { return (moments = app->moments()) > 0; }))
            << "no moment counted";
        EXPECT_EQ(app->end(), 0) << app->log();

        EXPECT_EQ(what_stands_at(file), "type " + std::to_string(S_IFREG));
        const std::vector<std::string> said = app->log_lines(file.string());
        ASSERT_EQ(said.size(), 1u) << app->log();
        EXPECT_NE(said.front().find("symbolic link to " + synced.string()), std::string::npos)
            << said.front();
    }
    EXPECT_EQ(read(synced), preferences_with_a_review()) << "written through the link";

    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->booted());
    EXPECT_GE(app->moments(), moments) << "the run's moments were lost";
    EXPECT_EQ(app->moments("2024-03-09"), 7);
    EXPECT_EQ(app->end(), 0) << app->log();
}

// The names of the pages' storage copies in the folder.
std::set<std::string> web_data_copies(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("morvi-web-data-")) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

TEST_F(HomeTest, OnAReadOnlyHomeTheStorageCopiesOfKilledRunsGoAndThoseOfRunningOnesStay) {
    if (!mount_small(home_)) {
        GTEST_SKIP() << "mounting is not allowed here (" << *mounts_refused << ")";
    }
    ASSERT_EQ(mount("tmpfs", home_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const fs::path temporary = root_ / "tmp";
    fs::create_directories(temporary);
    const std::map<std::string, std::string> in_temporary = {{"TMPDIR", temporary.string()}};
    {
        std::unique_ptr<RunningApp> killed = start(in_temporary);
        ASSERT_TRUE(killed->ready()) << killed->log();
        ASSERT_TRUE(killed->booted());
        killed->kill();
    }
    const std::set<std::string> left = web_data_copies(temporary);
    ASSERT_EQ(left.size(), 1u) << "a killed run leaves its copy";

    // A run without the session bus, as in another session of the same user: a second instance
    // of its own, which removes the killed run's copy.
    std::map<std::string, std::string> without_bus = in_temporary;
    without_bus["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (root_ / "no-bus").string();
    std::unique_ptr<RunningApp> other = start(without_bus);
    ASSERT_TRUE(other->ready()) << other->log();
    ASSERT_TRUE(other->booted());
    const std::set<std::string> others = web_data_copies(temporary);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_NE(others, left) << "the killed run's copy is left";

    std::unique_ptr<RunningApp> app = start(in_temporary);
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->booted());
    const std::set<std::string> both = web_data_copies(temporary);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(both.contains(*others.begin())) << "the running instance's copy was taken";
    EXPECT_EQ(other->run("6 * 7"), "42");
    EXPECT_EQ(app->end(), 0) << app->log();
    EXPECT_EQ(web_data_copies(temporary), others);
    EXPECT_EQ(other->end(), 0) << other->log();
    EXPECT_TRUE(web_data_copies(temporary).empty());
}

// A disk that fills up while Morvi runs: each file it goes on writing says so once.
TEST_F(HomeTest, ADiskThatFillsUpWhileItRunsIsToldOnceAFile) {
    if (!mount_small(home_)) {
        GTEST_SKIP() << "mounting is not allowed here (" << *mounts_refused << ")";
    }
    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->booted());
    ASSERT_TRUE(app->switch_diagnostics_on());
    const std::string answer = app->invoke("spike_log_path", "{}");
    ASSERT_TRUE(answer.size() > 2 && answer.front() == '"') << answer;
    const fs::path csv = answer.substr(1, answer.size() - 2);
    fill(home_);

    // Saves again and again: the sound changed twice, a language chosen twice, a row a second.
    for (const char* volume : {"0.4", "0.6"}) {
        EXPECT_EQ(
            app->invoke("native_sound", std::string(R"({"enabled": true, "preset": 0, )") +
                                            R"("volume": )" + volume + R"(, "preview": false})"),
            "null");
    }
    for (const char* language : {"en", "de"}) {
        EXPECT_EQ(app->invoke("set_app_locale", std::string(R"({"locale": ")") + language +
                                                    R"(", "explicit": true})"),
                  "null");
    }
    const std::vector<fs::path> files = {data() / "preferences.json", data() / "locale", csv};
    const auto told = [&](const fs::path& file) {
        std::vector<std::string> lines;
        for (const std::string& line : app->log_lines(file.string() + ":")) {
            // The system's words for a full disk come in the system's language.
            if (line.find("not written") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    for (const fs::path& file : files) {
        EXPECT_TRUE(eventually([&] { return !told(file).empty(); }))
            << "nothing told about " << file << "\n"
            << app->log();
    }
    // The end flushes the stores once more.
    EXPECT_EQ(app->end(), 0) << app->log();
    for (const fs::path& file : files) {
        EXPECT_EQ(told(file).size(), 1u) << file << "\n" << app->log();
    }
}

// A full home: filled while Morvi runs or before it starts, with space coming back before the
// quit or never.
struct FullSpell {
    const char* name;
    bool full_at_start;
    bool freed;
};

void PrintTo(const FullSpell& c, std::ostream* out) {
    *out << c.name;
}

class FullHomeTest : public HomeTest, public ::testing::WithParamInterface<FullSpell> {};

// What a user sets in the window while the disk is full reaches the disk once space returns: the
// language and a page setting are there at the next start. When space never returns, the end says
// once that they may be lost.
TEST_P(FullHomeTest, WhatIsSetInTheWindowReachesTheDiskOnceSpaceReturns) {
    const FullSpell& c = GetParam();
    if (!mount_small(home_)) {
        GTEST_SKIP() << "mounting is not allowed here (" << *mounts_refused << ")";
    }
    const std::string visual =
        "JSON.parse(localStorage.getItem('morvi.settings.v3') || '{}').visual";
    const auto settings_stored = [&](RunningApp& app) {
        return app.ready() && app.booted() &&
               eventually([&] { return app.run(visual + " === true") == "true"; });
    };
    if (c.full_at_start) {
        std::unique_ptr<RunningApp> app = start();
        ASSERT_TRUE(settings_stored(*app)) << app->log();
        ASSERT_EQ(app->end(), 0) << app->log();
        fill(home_);
    }
    {
        std::unique_ptr<RunningApp> app = start();
        ASSERT_TRUE(settings_stored(*app)) << app->log();
        if (!c.full_at_start) {
            fill(home_);
        }
        ASSERT_EQ(app->run("document.getElementById('language').click(); 'switched'"), "switched");
        ASSERT_TRUE(eventually([&] {
            return app->run(
                       "(() => { const t = document.getElementById('visualToggle'); "
                       "if (t.checked) { t.checked = false; "
                       "t.dispatchEvent(new Event('change')); } })(); " +
                       visual + " === false") == "true";
        }));
        // The disk stays full until the shell has noticed, as a disk does that someone fills (a
        // start says so at once).
        ASSERT_TRUE(eventually([&] {
            return !app->log_lines(data().string() + " takes no files").empty() &&
                   (c.full_at_start || !app->log_lines("not written").empty());
        })) << app->log();

        if (c.freed) {
            fs::remove(home_ / "filler");
            EXPECT_TRUE(eventually([&] { return read(data() / "locale") == "en\n"; }))
                << app->log();
            EXPECT_TRUE(eventually([&] { return !app->log_lines("takes files again").empty(); }))
                << app->log();
        }
        EXPECT_EQ(app->end(), 0) << app->log();
        EXPECT_EQ(app->log_lines("may be lost").size(), c.freed ? 0u : 1u) << app->log();
        EXPECT_EQ(app->log_lines("takes files again").size(), c.freed ? 1u : 0u) << app->log();
    }
    if (!c.freed) {
        return;
    }
    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    EXPECT_EQ(app->started_language(), "en");
    ASSERT_TRUE(app->booted());
    EXPECT_EQ(app->run(visual + " === false"), "true");
    EXPECT_EQ(app->run("document.getElementById('language').dataset.locale"), "en");
    EXPECT_EQ(app->end(), 0) << app->log();
}

INSTANTIATE_TEST_SUITE_P(Spells, FullHomeTest,
                         ::testing::Values(FullSpell{"FillsWhileItRuns", false, true},
                                           FullSpell{"FillsWhileItRunsToTheEnd", false, false},
                                           FullSpell{"FullBeforeTheStart", true, true},
                                           FullSpell{"FullFromTheStartToTheEnd", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lays out what an earlier version kept: preferences with a review, the locale file and a
// diagnostics file.
fs::path earlier_folder(const fs::path& home) {
    const fs::path earlier = home / "Library/Application Support/Morvi";
    write(earlier / "preferences.json", preferences_with_a_review());
    write(earlier / "locale", "en\n");
    write(earlier / "Diagnostics/morvi-alpha-log-20240309-101010.csv", "a,b\n");
    return earlier;
}

// Whether the running application reads the review stored earlier and, at its first start
// there, the language. The main page then forgets the language (its own storage names no
// choice), and the tray follows the system's German: what the tray says first depends on how
// soon the page boots, the language the shell started in does not.
void expect_what_was_stored(RunningApp& app, bool language) {
    const std::unique_ptr<TrayMenu> tray = app.tray();
    ASSERT_TRUE(tray);
    ASSERT_FALSE(tray->entries(kTrayEntries).empty());
    if (language) {
        EXPECT_EQ(app.started_language(), "en") << "the stored language is English";
    }
    ASSERT_TRUE(app.booted());
    const std::string review = app.invoke("native_review", "{}");
    EXPECT_NE(review.find(R"(\"2024-03-09\":{)"), std::string::npos) << review;
    EXPECT_NE(review.find(R"(\"moments\":7)"), std::string::npos) << review;
}

TEST_F(HomeTest, AnEarlierFolderIsMovedOnceAndItsEmptyParentsGo) {
    earlier_folder(home_);
    write(home_ / "Library/Preferences/other.plist", "kept");
    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    expect_what_was_stored(*app, true);
    EXPECT_EQ(app->end(), 0) << app->log();

    EXPECT_EQ(read(data() / "Diagnostics/morvi-alpha-log-20240309-101010.csv"), "a,b\n");
    EXPECT_FALSE(fs::exists(home_ / "Library/Application Support"));
    EXPECT_EQ(read(home_ / "Library/Preferences/other.plist"), "kept") << "not Morvi's";
    EXPECT_EQ(app->log_lines("moved ").size(), 1u) << app->log();

    // A second start finds nothing to move and changes nothing of it.
    app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    expect_what_was_stored(*app, false);
    EXPECT_EQ(app->end(), 0) << app->log();
    EXPECT_TRUE(app->log_lines("moved ").empty()) << app->log();
    EXPECT_FALSE(fs::exists(home_ / "Library/Application Support"));
    EXPECT_EQ(read(home_ / "Library/Preferences/other.plist"), "kept");
}

TEST_F(HomeTest, AnEarlierFolderThatCannotBeMovedStaysInUseForTheRun) {
    // The new place lies on another file system: one rename cannot get there.
    const fs::path elsewhere = root_ / "elsewhere";
    if (!mount_small(elsewhere)) {
        GTEST_SKIP() << "mounting is not allowed here (" << *mounts_refused << ")";
    }
    const fs::path earlier = earlier_folder(home_);
    std::unique_ptr<RunningApp> app = start({{"XDG_DATA_HOME", elsewhere.string()}});
    ASSERT_TRUE(app->ready()) << app->log();
    expect_what_was_stored(*app, true);
    // The tray icon went where everything else is kept in this run, for as long as it runs.
    EXPECT_TRUE(fs::exists(earlier / "tray/morvi-tray.png"));
    EXPECT_EQ(app->end(), 0) << app->log();

    EXPECT_EQ(app->log_lines("stays in use").size(), 1u) << app->log();
    EXPECT_FALSE(fs::exists(elsewhere / "morvi"));
    // So did the web view's data.
    EXPECT_TRUE(fs::exists(earlier / "localstorage"));
    EXPECT_FALSE(fs::exists(earlier / "tray/morvi-tray.png"));
}

TEST_F(HomeTest, AnEmptyNewFolderTakesTheMoveAndWhatWasMovedIsPrivateWithoutTheOldCache) {
    const fs::path earlier = earlier_folder(home_);
    write(earlier / "Caches/WebKit/blob", "an earlier version's web cache");
    const fs::path csv = "Diagnostics/morvi-alpha-log-20240309-101010.csv";
    fs::permissions(earlier / csv, fs::perms(0644));
    fs::permissions(earlier / "Diagnostics", fs::perms(0755));
    fs::create_directories(data());

    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    expect_what_was_stored(*app, true);
    EXPECT_EQ(app->end(), 0) << app->log();

    EXPECT_EQ(app->log_lines("moved ").size(), 1u) << app->log();
    EXPECT_FALSE(fs::exists(home_ / "Library/Application Support"));
    EXPECT_FALSE(fs::exists(data() / "Caches"));
    EXPECT_EQ(read(data() / csv), "a,b\n");
    EXPECT_EQ(mode_of(data() / csv), 0600u);
    EXPECT_EQ(mode_of(data() / "Diagnostics"), 0700u);
}

TEST_F(HomeTest, ANewFolderWithDataIsKeptAndEachStartSaysWhereTheEarlierOneWasLeft) {
    const fs::path earlier = earlier_folder(home_);
    write(data() / "locale", "de\n");
    const std::map<fs::path, std::string> before = stored_under(home_ / "Library");
    for (int run = 0; run < 2; ++run) {
        std::unique_ptr<RunningApp> app = start();
        ASSERT_TRUE(app->ready()) << app->log();
        ASSERT_TRUE(app->tray());
        EXPECT_EQ(app->end(), 0) << app->log();
        const std::vector<std::string> said = app->log_lines("was left");
        ASSERT_EQ(said.size(), 1u) << app->log();
        EXPECT_NE(said.front().find(earlier.string()), std::string::npos) << said.front();
    }
    EXPECT_EQ(stored_under(home_ / "Library"), before);
    EXPECT_EQ(read(data() / "locale"), "de\n");
}

// Two starts at once after an upgrade: one is held between its look at the folders and its
// rename while the other moves the folder, runs and ends; the held one then goes on and becomes
// the running application, on the moved data.
TEST_F(HomeTest, AStartThatLosesTheMoveToAnotherRunsOnTheMovedFolder) {
    const fs::path earlier = earlier_folder(home_);
    const fs::path gate = root_ / "move-gate";
    std::unique_ptr<RunningApp> held = start({{"MORVI_PROBE_MOVE_GATE", gate.string()}});
    ASSERT_TRUE(eventually([&] { return fs::exists(gate.string() + ".reached"); }));

    std::unique_ptr<RunningApp> mover = start();
    ASSERT_TRUE(mover->ready()) << mover->log();
    ASSERT_TRUE(mover->tray());
    EXPECT_EQ(mover->log_lines("moved ").size(), 1u) << mover->log();
    EXPECT_EQ(mover->end(), 0) << mover->log();

    write(gate, "open\n");
    ASSERT_TRUE(held->ready()) << held->log();
    expect_what_was_stored(*held, false);
    EXPECT_EQ(held->end(), 0) << held->log();
    EXPECT_TRUE(held->log_lines("stays in use").empty()) << held->log();
    EXPECT_FALSE(fs::exists(earlier)) << "the earlier folder was made anew";
}

TEST_F(HomeTest, AReadOnlyHomeKeepsThePagesStoredLanguage) {
    if (!mount_small(home_)) {
        GTEST_SKIP() << "mounting is not allowed here (" << *mounts_refused << ")";
    }
    {
        std::unique_ptr<RunningApp> app = start();
        ASSERT_TRUE(app->ready()) << app->log();
        ASSERT_TRUE(app->tray());
        ASSERT_TRUE(app->booted());
        ASSERT_EQ(app->run("localStorage.setItem('veld-mark.locale.v1', 'en'); 'stored'"),
                  "stored");
        EXPECT_EQ(app->end(), 0) << app->log();
    }
    ASSERT_EQ(mount("tmpfs", home_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const std::map<fs::path, std::string> before = stored_under(home_);
    const fs::path temporary = root_ / "tmp";
    fs::create_directories(temporary);

    std::unique_ptr<RunningApp> app = start({{"TMPDIR", temporary.string()}});
    ASSERT_TRUE(app->ready()) << app->log();
    const std::unique_ptr<TrayMenu> tray = app->tray();
    ASSERT_TRUE(tray);
    // The page tells the shell its language once it has agreed on one: the stored choice,
    // English, over the system's German.
    EXPECT_TRUE(eventually([&] {
        const std::vector<Entry> entries = tray->entries(kTrayEntries);
        return !entries.empty() && entries.front().label == "Status: ready";
    })) << "the page's stored language was not read";
    EXPECT_EQ(app->run("document.getElementById('language').dataset.locale"), "en");
    EXPECT_EQ(app->end(), 0) << app->log();

    EXPECT_EQ(stored_under(home_), before);
    for (const auto& entry : fs::directory_iterator(temporary)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("morvi-web-data-"))
            << entry.path() << " was left behind";
    }
}

// A day of the review: its moments and its reliably observed seconds.
struct ReviewCounts {
    std::int64_t moments = 0;
    double observed_seconds = 0;
};

// The day in a review history ({"<day>": {"moments", "observedSeconds", …}}); zeros when the
// history holds no such day.
ReviewCounts counts_on(const nlohmann::json& history, const std::string& day) {
    ReviewCounts counts;
    if (history.is_object() && history.contains(day) && history[day].is_object()) {
        counts.moments = history[day].value("moments", std::int64_t{0});
        counts.observed_seconds = history[day].value("observedSeconds", 0.0);
    }
    return counts;
}

// The review history stored in the preferences file; null when none can be read.
nlohmann::json stored_review(const fs::path& preferences) {
    const nlohmann::json stored = nlohmann::json::parse(read(preferences), nullptr, false);
    const nlohmann::json::json_pointer at("/morvi.native.review.v1/data");
    if (!stored.is_object() || !stored.contains(at) || !stored[at].is_string()) {
        return nullptr;
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(stored[at].get<std::string>().c_str(), &length);
    const std::string text(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return nlohmann::json::parse(text, nullptr, false);
}

// A closed terminal (SIGHUP) and Ctrl+C (SIGINT) end the run as the session's end does: with
// code 0, and what the review counted up to the signal is stored, also the observed time since
// the engine's last save of its own.
TEST_F(HomeTest, ASignalThatEndsTheRunStoresTheReviewCountedUpToIt) {
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::unique_ptr<RunningApp> app = start();
        ASSERT_TRUE(app->ready()) << app->log();
        ASSERT_TRUE(app->booted());
        ASSERT_TRUE(app->gives_a_cue()) << "no cue on the simulated webcam";
        std::string today;
        ReviewCounts counted;
        ASSERT_TRUE(eventually([&] {
            // The command answers the review document as JSON text.
            const nlohmann::json answer =
                nlohmann::json::parse(app->invoke("native_review", "{}"), nullptr, false);
            const nlohmann::json review =
                answer.is_string()
                    ? nlohmann::json::parse(answer.get<std::string>(), nullptr, false)
                    : nlohmann::json();
            if (!review.is_object() || !review.contains("today") || !review["today"].is_string()) {
                return false;
            }
            today = review["today"].get<std::string>();
            counted = counts_on(review.value("days", nlohmann::json()), today);
            return counted.moments > 0 && counted.observed_seconds > 0;
        })) << "the review counted no moment";

        EXPECT_EQ(app->end(signal), 0) << app->log();
        const ReviewCounts stored = counts_on(stored_review(data() / "preferences.json"), today);
        EXPECT_GE(stored.moments, counted.moments);
        EXPECT_GE(stored.observed_seconds, counted.observed_seconds);
    }
}

// The session's end, a closed terminal or Ctrl+C sent to the process while its start is held in
// the middle of moving an earlier version's folder, where the libraries' own threads already run:
// the move is finished and the run ends as a quit does, with the folder whole in its new place.
TEST_F(HomeTest, AnEndingSignalInTheMiddleOfTheMoveEndsTheRunWithTheMovedFolderWhole) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(home_);
        const fs::path earlier = earlier_folder(home_);
        const fs::path gate = root_ / ("move-gate-" + std::to_string(signal));
        std::unique_ptr<RunningApp> app = start({{"MORVI_PROBE_MOVE_GATE", gate.string()}});
        ASSERT_TRUE(eventually([&] { return fs::exists(gate.string() + ".reached"); }))
            << app->log();

        app->signal(signal);
        write(gate, "open\n");
        EXPECT_EQ(app->wait(), 0) << app->log();

        EXPECT_FALSE(fs::exists(earlier));
        EXPECT_EQ(counts_on(stored_review(data() / "preferences.json"), "2024-03-09").moments, 7);
        EXPECT_EQ(read(data() / "locale"), "en\n");
        EXPECT_EQ(read(data() / "Diagnostics/morvi-alpha-log-20240309-101010.csv"), "a,b\n");
    }
}

// The signals /proc gives as blocked on the process's main thread; nothing once it is gone.
std::optional<std::uint64_t> blocked_signals(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("SigBlk:")) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return std::nullopt;
}

// The application holds the ending signals from its first instruction on; the web and network
// processes it starts inherit none of them blocked, so that each still ends when asked to.
TEST_F(HomeTest, WebKitsProcessesInheritNoEndingSignalBlocked) {
    std::unique_ptr<RunningApp> app = start();
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->booted());
    std::vector<int> children;
    for (const char* program : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
        const std::vector<int> running = fw::running_children("/proc", app->pid(), program);
        EXPECT_FALSE(running.empty()) << "no " << program;
        children.insert(children.end(), running.begin(), running.end());
    }
    for (const int child : children) {
        const std::optional<std::uint64_t> blocked = blocked_signals(child);
        ASSERT_TRUE(blocked.has_value()) << child;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            EXPECT_EQ(*blocked & (std::uint64_t{1} << (signal - 1)), 0u)
                << strsignal(signal) << " blocked in " << child;
        }
    }
    EXPECT_EQ(app->end(), 0) << app->log();
}

// The process's state letter from /proc ('T' when stopped); nothing once it is gone.
std::optional<char> process_state(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return std::nullopt;
    }
    return line[close + 2];
}

// A run ended by the signals that end a program on a desktop, on a home that takes no files where
// the test may mount one (so that the pages read a storage copy), with the runtime folder where
// the tray icon's image and that copy lie while the application runs.
class EndingSignalTest : public HomeTest {
  protected:
    // Whether the home is read-only; else it stays as it is.
    bool lay_out_a_read_only_home() {
        const bool mounted = mount_small(home_);
        write(data() / "preferences.json", preferences_with_a_review());
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
        return mounted &&
               mount("tmpfs", home_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    std::unique_ptr<RunningApp> start_in_runtime() {
        return start({{"XDG_RUNTIME_DIR", runtime().string()}});
    }

    // What lives only while the application runs: its tray icon's image and the storage copy, in
    // a folder that goes with them.
    std::vector<std::string> left_behind() const {
        std::vector<std::string> left;
        if (fs::exists(fs::symlink_status(runtime() / "morvi"))) {
            left.emplace_back("morvi");
        }
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(runtime() / "morvi", none)) {
            left.push_back("morvi/" + entry.path().filename().string());
        }
        return left;
    }

    fs::path runtime() const { return root_ / "run"; }
};

// A moment of the start: the delay after the condition, checked once the program's code runs.
struct StartMoment {
    const char* name;
    int signal;
    std::function<bool(RunningApp&)> reached;
    milliseconds delay;
};

void PrintTo(const StartMoment& c, std::ostream* out) {
    *out << c.name;
}

class SignalDuringTheStartTest : public EndingSignalTest,
                                 public ::testing::WithParamInterface<StartMoment> {};

TEST_P(SignalDuringTheStartTest, EndsTheRunWithCodeZeroAndLeavesNothingBehind) {
    const StartMoment& c = GetParam();
    const bool read_only = lay_out_a_read_only_home();
    std::unique_ptr<RunningApp> app = start_in_runtime();
    // Before, the loader and the libraries' own start-up run, where no program catches anything.
    ASSERT_TRUE(app->started()) << app->log();
    ASSERT_TRUE(c.reached(*app)) << app->log();
    // The moment is the point of the case.
    std::this_thread::sleep_for(c.delay);
    const auto signalled = std::chrono::steady_clock::now();
    app->signal(c.signal);
    EXPECT_EQ(app->wait(), 0) << app->log();
    std::cout << strsignal(c.signal) << " " << c.name << (read_only ? " on a read-only home" : "")
              << ": ended after "
              << std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                          signalled)
                     .count()
              << " ms\n";
    EXPECT_EQ(left_behind(), std::vector<std::string>{}) << app->log();
}

bool at_once(RunningApp&) {
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SignalDuringTheStartTest,
    ::testing::Values(StartMoment{"AtOnce", SIGTERM, at_once, milliseconds(0)},
                      StartMoment{"After50ms", SIGHUP, at_once, milliseconds(50)},
                      StartMoment{"After200ms", SIGINT, at_once, milliseconds(200)},
                      StartMoment{"After600ms", SIGTERM, at_once, milliseconds(600)},
                      StartMoment{"After1s", SIGHUP, at_once, milliseconds(1000)},
                      StartMoment{"OnceReady", SIGINT, [](RunningApp& app) { return app.ready(); },
                                  milliseconds(0)},
                      StartMoment{"OnceTheMainPageBooted", SIGTERM,
                                  [](RunningApp& app) { return app.ready() && app.booted(); },
                                  milliseconds(0)}),
    [](const auto& info) { return std::string(info.param.name); });

// An end held up by WebKit's processes stopped (as a debugger or a frozen session leaves them),
// and a second ending signal while it waits for them; on a read-only home, whose pages read a
// storage copy that the network process writes into, or on one that takes files.
struct HeldUpEnd {
    const char* name;
    std::vector<std::string> stopped;
    int first;
    int second;
    bool read_only = true;
};

void PrintTo(const HeldUpEnd& c, std::ostream* out) {
    *out << c.name;
}

class HeldUpEndTest : public EndingSignalTest, public ::testing::WithParamInterface<HeldUpEnd> {};

// Processes the test stopped, killed when it ends: stopped they would stay for good, holding the
// application's output open.
class Stopped {
  public:
    Stopped() = default;
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    ~Stopped() {
        for (const int pid : pids_) {
            if (process_state(pid) == 'T') {
                ::kill(pid, SIGKILL);
            }
        }
    }

    bool stop(int pid) {
        pids_.push_back(pid);
        return ::kill(pid, SIGSTOP) == 0;
    }

    bool all_stopped() const {
        return std::all_of(pids_.begin(), pids_.end(),
                           [](int pid) { return process_state(pid) == 'T'; });
    }

    const std::vector<int>& pids() const { return pids_; }

  private:
    std::vector<int> pids_;
};

TEST_P(HeldUpEndTest, ASecondSignalChangesNothingAndTheEndKeepsItsBound) {
    const HeldUpEnd& c = GetParam();
    if (!c.read_only) {
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    } else if (!lay_out_a_read_only_home()) {
        GTEST_SKIP() << "mounting is not allowed here (" << mounts_refused.value_or("") << ")";
    }
    std::unique_ptr<RunningApp> app = start_in_runtime();
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->booted());
    const fs::path tray_image = runtime() / "morvi/morvi-tray.png";
    ASSERT_TRUE(fs::exists(tray_image));
    ASSERT_EQ(web_data_copies(runtime() / "morvi").size(), c.read_only ? 1u : 0u);
    // Gone before the application, whose output they hold open.
    Stopped stopped;
    for (const std::string& program : c.stopped) {
        const std::vector<int> children = fw::running_children("/proc", app->pid(), program);
        ASSERT_FALSE(children.empty()) << "no " << program;
        for (const int child : children) {
            ASSERT_TRUE(stopped.stop(child)) << child;
        }
    }
    ASSERT_TRUE(eventually([&] { return stopped.all_stopped(); }));

    const auto signalled = std::chrono::steady_clock::now();
    app->signal(c.first);
    // The end has stored what the run holds and let go of the tray once the image is gone; it
    // then waits for the network process.
    ASSERT_TRUE(eventually([&] { return !fs::exists(tray_image); })) << app->log();
    app->signal(c.second);
    EXPECT_EQ(app->wait(), 0) << app->log();
    const auto took = std::chrono::steady_clock::now() - signalled;
    std::cout << c.name << ": ended " << std::chrono::duration_cast<milliseconds>(took).count()
              << " ms after the first signal\n";
    // The end waits 3 s at most for what holds it up; the rest covers saving and letting go of the
    // windows on a busy machine.
    EXPECT_LT(took, seconds(3) + seconds(7));
    EXPECT_EQ(left_behind(), std::vector<std::string>{}) << app->log();
    EXPECT_EQ(app->log_lines("network process").size(), 1u) << app->log();
    // None of them outlives the run with its memory (one killed and not yet reaped by the
    // process that inherited it holds none; one still letting go of its memory is on its way),
    // and the log names each.
    for (const int pid : stopped.pids()) {
        std::optional<char> state;
        EXPECT_TRUE(eventually([&] {
            state = process_state(pid);
            return !state || *state == 'Z';
        })) << pid
            << " is left in state " << *state;
        EXPECT_EQ(app->log_lines("(" + std::to_string(pid) + ", stopped)").size(), 1u)
            << app->log();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stuck, HeldUpEndTest,
    ::testing::Values(
        HeldUpEnd{"NetworkProcessThenCtrlC", {"WebKitNetworkProcess"}, SIGTERM, SIGINT},
        HeldUpEnd{"EveryWebKitProcessThenTheSessionsEnd",
                  {"WebKitNetworkProcess", "WebKitWebProcess"},
                  SIGHUP,
                  SIGTERM},
        HeldUpEnd{"NetworkProcessThenAClosedTerminal", {"WebKitNetworkProcess"}, SIGINT, SIGHUP},
        HeldUpEnd{"EveryWebKitProcessOnAWritableHome",
                  {"WebKitNetworkProcess", "WebKitWebProcess"},
                  SIGTERM,
                  SIGINT,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeTest, ARelativeCacheVariableLeavesTheWorkingFolderAlone) {
    // The probe runs in the home; a library that took the variable would write below it.
    std::unique_ptr<RunningApp> app = start({{"XDG_CACHE_HOME", "rel-cache"}});
    ASSERT_TRUE(app->ready()) << app->log();
    ASSERT_TRUE(app->tray());
    ASSERT_TRUE(app->booted());
    EXPECT_TRUE(app->gives_a_cue()) << "no cue on the simulated webcam";
    EXPECT_EQ(app->end(), 0) << app->log();

    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(home_)) {
        made.push_back(entry.path().filename().string());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{".cache", ".local"}));
}

// A mount namespace of the test's own, so that what it mounts is seen by the application it
// starts and by nobody else; why not, when it cannot have one.
std::optional<std::string> own_mount_namespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: morvi_home_integration <simulated probe>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    // Before any thread starts: a namespace belongs to the thread that asks for it.
    morvi::test::mounts_refused = morvi::test::own_mount_namespace();
    morvi::test::NotifierWatcher watcher;
    morvi::test::watcher = &watcher;
    return RUN_ALL_TESTS();
}
