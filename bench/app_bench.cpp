// The running application's cost, measured on its test build whose only camera is a simulated
// webcam, on the X display this runs on (scripts/bench-app.sh gives it Xvfb, a window manager and
// a compositing manager). Prints the share of one processor core that Morvi, each of its web
// processes, its network process and all of them together take in three states (the introduction
// showing with nothing running; the focus view detecting a face with the window shown; detecting
// with the window hidden), each sampled from /proc after a settling time, and then the memory of
// the web processes after 10 and after the last of the cue episodes (the filmed scene alternating
// between a face and a hand at the mouth).
// Usage: morvi_app_bench <probe> [--settle S] [--sample S] [--episodes N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "e2e/app_page.h"
#include "e2e/filmed_scene.h"
#include "main/fw/integration/desktop_view.h"
#include "main/fw/integration/probe_process.h"
#include "process_usage.h"

namespace {

using namespace morvi;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The defaults are 10 s to settle, 20 s to sample and 60 episodes; `probe` comes from the first
// argument.
struct Settings {
    std::string probe;
    int settle_seconds = 10;
    int sample_seconds = 20;
    int episodes = 60;
};

// The condition is checked before the deadline, so it always runs at least once, and false comes
// only after a failed check past the deadline. Between checks it sleeps 100 ms, so a slow
// condition can overrun `patience` by its own time plus 100 ms.
bool eventually(const std::function<bool()>& condition, milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    return true;
}

// Only the first two fields of /proc/loadavg are read, the 1- and 5-minute load averages, and they
// are joined by one space.
std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    in >> one >> five;
    return one + " " + five;
}

// The processes of a running application by what they do.
class Processes {
  public:
    // `morvi` is the application's pid and the root of the tree that now() reads; the main page's
    // pid stays 0 until find_main_page_process sets it.
    explicit Processes(int morvi) : morvi_(morvi) {}

    void set_main_page(int pid) { main_page_ = pid; }
    int main_page() const { return main_page_; }

    // The pids are checked before the names, so the main page's web process counts as "web main"
    // even though its name also matches the web prefix.
    std::string role(const bench::ProcessUsage& usage) const {
        if (usage.pid == morvi_) {
            return "Morvi";
        }
        if (usage.pid == main_page_) {
            return "web main";
        }
        if (usage.name.starts_with("WebKitWebProces")) {
            return "web other";
        }
        if (usage.name.starts_with("WebKitNetworkPr")) {
            return "network";
        }
        return "other";
    }

    // A snapshot of the tree keyed by pid; if a pid appears twice, emplace keeps the first entry.
    std::map<int, bench::ProcessUsage> now() const {
        std::map<int, bench::ProcessUsage> by_pid;
        for (const bench::ProcessUsage& usage : bench::process_tree(morvi_)) {
            by_pid.emplace(usage.pid, usage);
        }
        return by_pid;
    }

    // The pids come out in ascending order because the map is walked in order.
    std::vector<int> web_processes() const {
        std::vector<int> found;
        for (const auto& [pid, usage] : now()) {
            if (usage.name.starts_with("WebKitWebProces")) {
                found.push_back(pid);
            }
        }
        return found;
    }

    // Percent of one core per role over `duration`, and "all" for the whole tree.
    std::map<std::string, double> sample(seconds duration) const {
        const auto before = now();
        const auto started = Clock::now();
        std::this_thread::sleep_for(duration);
        const auto after = now();
        // The elapsed time is measured rather than taken from `duration`, because the sleep can
        // run long and both reads of the tree take time.
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        std::map<std::string, double> shares;
        for (const auto& [pid, usage] : after) {
            const auto earlier = before.find(pid);
            // A pid missing from `before` started during the sample, so all of its ticks count. A
            // process that ended is missing from `after` and is left out. Example: 2 s of
            // processor time over 20 s gives 10; a process using several cores can pass 100.
            const long long ticks =
                usage.cpu_ticks - (earlier == before.end() ? 0 : earlier->second.cpu_ticks);
            const double percent = 100.0 * bench::tick_seconds(ticks) / elapsed;
            shares[role(usage)] += percent;
            shares["all"] += percent;
        }
        return shares;
    }

  private:
    int morvi_;
    int main_page_ = 0;
};

// There is no "other" column, so processes of that role show only in "all".
const std::vector<std::string> kColumns{"Morvi", "web main", "web other", "network", "all"};

void print_header() {
    std::cout << std::left << std::setw(44) << "state (% of one core)";
    for (const std::string& column : kColumns) {
        std::cout << std::right << std::setw(10) << column;
    }
    std::cout << "   load (1, 5 min)\n";
}

void print_row(const std::string& state, const std::map<std::string, double>& shares) {
    std::cout << std::left << std::setw(44) << state << std::fixed << std::setprecision(1);
    for (const std::string& column : kColumns) {
        const auto found = shares.find(column);
        // A role with no process prints 0.0.
        std::cout << std::right << std::setw(10) << (found == shares.end() ? 0.0 : found->second);
    }
    std::cout << "   " << load_average() << std::endl;
}

// For example, 51200 KiB prints as "50.0 MB".
std::string megabytes(long long kib) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(kib) / 1024.0 << " MB";
    return text.str();
}

class Bench {
  public:
    explicit Bench(Settings settings) : settings_(std::move(settings)) {}

    int run() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-bench-XXXXXX").string();
        // mkdtemp swaps the XXXXXX for a unique suffix in place and creates the folder.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "no temporary folder\n";
            return 1;
        }
        root_ = pattern;
        const int result = measure();
        // The probe is dropped before its folder is removed, on success and on failure alike.
        probe_.reset();
        std::filesystem::remove_all(root_);
        return result;
    }

  private:
    int measure() {
        const std::filesystem::path home = root_ / "home";
        std::filesystem::create_directories(home);
        // The application gets its own data, cache, config and state folders inside the temporary
        // root; they are set in the environment before the probe is started below.
        for (const auto& [variable, folder] : {std::pair{"XDG_DATA_HOME", "data"},
                                               {"XDG_CACHE_HOME", "cache"},
                                               {"XDG_CONFIG_HOME", "config"},
                                               {"XDG_STATE_HOME", "state"}}) {
            std::filesystem::create_directories(root_ / folder);
            g_setenv(variable, (root_ / folder).c_str(), TRUE);
        }
        // The scene films an empty view first, and the path of its control goes into the
        // environment before launch.
        scene_.emplace(root_ / "scene");
        scene_->film("empty");
        g_setenv("MORVI_SIMULATED_CAMERA_SCENE", scene_->control().c_str(), TRUE);

        probe_.emplace(settings_.probe, home.string());
        if (!probe_->await("ready")) {
            return fail("the application did not start");
        }
        test::DesktopView desktop(std::filesystem::path(settings_.probe).filename().string());
        Window main = 0;
        // The window titled Morvi is looked up again on every try, for up to 30 s, until it is
        // shown.
        if (!eventually(
                [&] {
                    main = desktop.titled("Morvi");
                    return desktop.shown(main);
                },
                seconds(30))) {
            return fail("the main window was not shown");
        }
        // The page needs the running probe and its window; the process tree is rooted at the
        // probe's pid.
        page_.emplace(*probe_, main);
        processes_.emplace(probe_->pid());
        if (!booted()) {
            return fail("the main page did not boot");
        }
        if (!find_main_page_process()) {
            return fail("no web process answers for the main page");
        }

        std::cout << "settle " << settings_.settle_seconds << " s, sample "
                  << settings_.sample_seconds << " s; Morvi pid " << probe_->pid()
                  << ", main page's web process pid " << processes_->main_page() << "\n";
        print_header();
        // The introduction row is only measured while the body's onboarding attribute reads
        // "true".
        if (page_->run("document.body.dataset.onboarding") != "true") {
            return fail("the introduction is not showing");
        }
        // Only the main web process's share is kept for its goal; the focus row keeps the whole
        // tree's share.
        const double introduction = state_row("introduction, nothing running")["web main"];

        if (!start_detection()) {
            return fail("detection did not start on the filmed face");
        }
        const double focus = state_row("focus view, detecting a face, window shown")["all"];

        // The window is hidden and shown again through probe commands, each waiting for its "done"
        // reply.
        probe_->send("hide-main");
        if (!probe_->await("done hide-main")) {
            return fail("the main window could not be hidden");
        }
        state_row("detecting, window hidden");

        probe_->send("show-main");
        if (!probe_->await("done show-main")) {
            return fail("the main window could not be shown again");
        }
        // episodes() has already reported its failure through fail(), so only the exit code is
        // returned here.
        const std::optional<double> growth = episodes();
        if (!growth) {
            return 1;
        }
        std::cout << "goals:\n";
        // Each goal is met when the value is at or below its bound: 10 %, 35 % and 5 MB.
        goal("introduction, web main", introduction, 10.0, "%");
        goal("focus view, all together", focus, 35.0, "%");
        goal("web main RSS growth from episode 10 to " + std::to_string(settings_.episodes),
             *growth, 5.0, "MB");
        return 0;
    }

    // For example, a value of 12.3 against 10.0 prints "NOT MET".
    static void goal(const std::string& what, double value, double most, const std::string& unit) {
        std::cout << std::fixed << std::setprecision(1) << "  " << what << ": " << value << " "
                  << unit << " (at most " << most << " " << unit << ") "
                  << (value <= most ? "met" : "NOT MET") << "\n";
    }

    // The reason goes to stderr and also into the report on stdout; returning 1 lets callers write
    // `return fail(...)`.
    int fail(const std::string& why) {
        std::cerr << "morvi_app_bench: " << why << "\n";
        std::cout << "failed: " << why << std::endl;
        return 1;
    }

    bool booted() {
        return eventually(
            [&] {
                // The expression yields '' while the body or its status is missing, and
                // value_or("") treats no answer as not booted, for up to 60 s.
                return !page_->run("(document.body && document.body.dataset.status) || ''")
                            .value_or("")
                            .empty();
            },
            seconds(60));
    }

    // The web process that works while the main page runs a busy script is the page's own.
    bool find_main_page_process() {
        // The page spins for about 600 ms. The web process whose ticks grew the most across that
        // time is taken as the page's own.
        const auto before = processes_->now();
        page_->run(
            "(() => { const end = performance.now() + 600; while (performance.now() < end) {} "
            "return 'busy'; })()");
        const auto after = processes_->now();
        long long most = 0;
        for (const int pid : processes_->web_processes()) {
            const auto earlier = before.find(pid);
            const auto later = after.find(pid);
            // A process seen in only one snapshot is skipped.
            if (earlier == before.end() || later == after.end()) {
                continue;
            }
            const long long ticks = later->second.cpu_ticks - earlier->second.cpu_ticks;
            // The comparison is strict and `most` starts at 0, so a tie keeps the lower pid. If no
            // web process grew at all, the main page stays 0 and the caller fails.
            if (ticks > most) {
                most = ticks;
                processes_->set_main_page(pid);
            }
        }
        return processes_->main_page() != 0;
    }

    std::map<std::string, double> state_row(const std::string& state) {
        // The settle time keeps the work of the state change out of the sample.
        std::this_thread::sleep_for(seconds(settings_.settle_seconds));
        std::map<std::string, double> shares =
            processes_->sample(seconds(settings_.sample_seconds));
        print_row(state, shares);
        return shares;
    }

    // The introduction done and the shortest hold a user can choose stored (an own delay of
    // 0.5 s), which keeps each cue episode short; then the camera starts on the filmed face.
    bool start_detection() {
        // The flag is set on the current window only, so it disappears with the reload. The
        // storage is cleared and then holds the finished introduction, the migration marker and a
        // delay of 0.5 s. The reload is put off with setTimeout, so the script can still answer
        // 'reloading'.
        const std::string reload =
            "window.__benchOld = true; localStorage.clear();"
            " localStorage.setItem('morvi.onboarding.v1', 'done');"
            " localStorage.setItem('morvi.reaction-speed.migrated.v2', '1');"
            " localStorage.setItem('morvi.settings.v3',"
            " JSON.stringify({customDelay: true, delay: 0.5}));"
            " setTimeout(() => location.reload(), 0); 'reloading'";
        if (page_->run(reload) != "reloading") {
            return false;
        }
        if (!eventually(
                [&] {
                    // The old page answers 'old' until it is replaced, so only the reloaded page
                    // can return "ready".
                    return page_->run(
                               "window.__benchOld ? 'old' : (document.body.dataset.status "
                               "|| '')") == "ready";
                },
                seconds(30))) {
            return false;
        }
        // The face is filmed only once the reloaded page is ready.
        scene_->film("face");
        return eventually(
            [&] {
                // The primary button is clicked whenever it is enabled, about every 600 ms with
                // eventually's own sleep, until the status reads "active", for up to 60 s.
                if (page_->run("document.body.dataset.status") == "active") {
                    return true;
                }
                page_->run(
                    "(b => b.disabled ? 'wait' : (b.click(), 'clicked'))("
                    "document.getElementById('primaryAction'))");
                std::this_thread::sleep_for(milliseconds(500));
                return false;
            },
            seconds(60));
    }

    // Waits up to 30 s for the body's hint attribute to read "true" or "false".
    bool hint_shows(bool active) {
        const std::string wanted = active ? "true" : "false";
        return eventually([&] { return page_->run("document.body.dataset.hint") == wanted; },
                          seconds(30));
    }

    void memory_rows(int episode) {
        // Let the last cue's drift end before reading.
        std::this_thread::sleep_for(seconds(3));
        // Processes of role "other" are skipped. Several processes can share a role; the one read
        // last, in ascending pid order, is the one kept in rss_.
        for (const auto& [pid, usage] : processes_->now()) {
            const std::string role = processes_->role(usage);
            if (role == "other") {
                continue;
            }
            if (const std::optional<bench::MemoryRollup> memory = bench::read_rollup(pid)) {
                std::cout << "after " << std::setw(2) << episode << " cue episodes  " << std::left
                          << std::setw(10) << role << std::right << " RSS " << std::setw(9)
                          << megabytes(memory->rss_kib) << "  PSS " << std::setw(9)
                          << megabytes(memory->pss_kib) << "  anonymous " << std::setw(9)
                          << megabytes(memory->anonymous_kib) << std::endl;
                rss_[episode][role] = memory->rss_kib;
            }
        }
    }

    // The main page's web process's RSS growth from the tenth to the last episode; nothing when
    // an episode fails.
    std::optional<double> episodes() {
        const auto started = Clock::now();
        // Each episode films the hand at the mouth and waits for the hint, then films the face and
        // waits for it to clear. Memory is read after episode 10 and after the last; with 10 or
        // fewer episodes, only once.
        for (int episode = 1; episode <= settings_.episodes; ++episode) {
            scene_->film("hand-at-mouth");
            if (!hint_shows(true)) {
                fail("no cue in episode " + std::to_string(episode));
                return std::nullopt;
            }
            scene_->film("face");
            if (!hint_shows(false)) {
                fail("the cue of episode " + std::to_string(episode) + " did not end");
                return std::nullopt;
            }
            if (episode == 10 || episode == settings_.episodes) {
                memory_rows(episode);
            }
        }
        // The average includes the 3 s pauses of the two memory readings.
        const double each =
            std::chrono::duration<double>(Clock::now() - started).count() / settings_.episodes;
        std::cout << std::fixed << std::setprecision(1) << "one cue episode took " << each
                  << " s on average\n";
        // Growth by role is printed only with more than 10 episodes and both readings present.
        if (rss_.contains(10) && settings_.episodes > 10) {
            for (const std::string role : {"web main", "web other", "Morvi"}) {
                if (rss_[10].contains(role) && rss_[settings_.episodes].contains(role)) {
                    std::cout << role << " RSS growth from episode 10 to " << settings_.episodes
                              << ": " << megabytes(rss_[settings_.episodes][role] - rss_[10][role])
                              << "\n";
                }
            }
        }
        // With 10 or fewer episodes, both readings are the same, so the growth is 0. A role that
        // is missing reads as 0, because operator[] inserts it. Example: 400000 KiB at episode 10
        // and 404096 KiB at episode 60 gives 4096 / 1024 = 4.0 MB.
        const long long first = rss_[std::min(10, settings_.episodes)]["web main"];
        return static_cast<double>(rss_[settings_.episodes]["web main"] - first) / 1024.0;
    }

    Settings settings_;
    std::filesystem::path root_;
    // These are built in order inside measure(): the page needs the probe, and the processes need
    // the probe's pid.
    std::optional<test::FilmedScene> scene_;
    std::optional<test::ProbeProcess> probe_;
    std::optional<test::AppPage> page_;
    std::optional<Processes> processes_;
    // Episode, then role, then RSS in KiB.
    std::map<int, std::map<std::string, long long>> rss_;
};

std::optional<Settings> settings_from(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    Settings settings;
    settings.probe = argv[1];
    // Options come in pairs. atoi turns text that is not a number into 0, which is rejected like
    // any value that is not positive, and an unknown option is rejected too.
    for (int at = 2; at + 1 < argc; at += 2) {
        const std::string option = argv[at];
        const int value = std::atoi(argv[at + 1]);
        if (value <= 0) {
            return std::nullopt;
        }
        if (option == "--settle") {
            settings.settle_seconds = value;
        } else if (option == "--sample") {
            settings.sample_seconds = value;
        } else if (option == "--episodes") {
            settings.episodes = value;
        } else {
            return std::nullopt;
        }
    }
    // An odd argc leaves an option without its value. For example, `bench app --settle` has argc
    // 3, so the loop never runs and the arguments are rejected.
    return argc % 2 == 0 ? std::optional(settings) : std::nullopt;
}

}  // namespace

// Wrong usage exits with 2, and a failed measurement with 1.
int main(int argc, char** argv) {
    const std::optional<Settings> settings = settings_from(argc, argv);
    if (!settings) {
        std::cerr << "usage: " << argv[0]
                  << " <probe> [--settle seconds] [--sample seconds] [--episodes count]\n";
        return 2;
    }
    // The page speaks German, as on the system it was measured on.
    g_setenv("LANGUAGE", "de", TRUE);
    return Bench(*settings).run();
}
