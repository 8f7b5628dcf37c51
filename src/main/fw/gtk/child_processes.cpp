#include "fw/gtk/child_processes.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kKilledPatience{500};

struct ProcessStat {
    char state = '\0';
    int parent = -1;
};

// "pid (comm) state ppid …": the command may hold spaces and parentheses, so the fields are read
// after its last closing parenthesis.
ProcessStat read_stat(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    ProcessStat stat;
    if (close == std::string::npos) {
        return stat;
    }
    std::istringstream fields(line.substr(close + 1));
    fields >> stat.state >> stat.parent;
    return fields ? stat : ProcessStat{};
}

// The file name of the program in the first argument of the command line.
std::string program_of(const fs::path& cmdline) {
    std::ifstream in(cmdline, std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return fs::path(first).filename().string();
}

struct Child {
    int pid;
    std::string program;
    bool stopped;
};

// The children of `parent` that run one of `programs` and have not ended.
std::vector<Child> children_of(const fs::path& proc, int parent,
                               const std::vector<std::string>& programs) {
    std::vector<Child> children;
    std::error_code error;
    for (fs::directory_iterator entry(proc, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.size() > 9 ||
            name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const ProcessStat stat = read_stat(entry->path() / "stat");
        if (stat.parent != parent || stat.state == 'Z' || stat.state == 'X') {
            continue;
        }
        std::string program = program_of(entry->path() / "cmdline");
        if (std::find(programs.begin(), programs.end(), program) != programs.end()) {
            // 't': stopped by a tracer.
            children.push_back(
                {std::stoi(name), std::move(program), stat.state == 'T' || stat.state == 't'});
        }
    }
    return children;
}

}  // namespace

std::vector<int> running_children(const fs::path& proc, int parent, const std::string& program) {
    std::vector<int> children;
    for (const Child& child : children_of(proc, parent, {program})) {
        children.push_back(child.pid);
    }
    return children;
}

std::vector<KilledChild> end_children(const std::vector<std::string>& programs,
                                      std::chrono::steady_clock::time_point deadline,
                                      const std::function<void()>& pause) {
    const int self = static_cast<int>(getpid());
    const auto wait_until = [&](std::chrono::steady_clock::time_point until) {
        std::vector<Child> running = children_of("/proc", self, programs);
        while (!running.empty() && std::chrono::steady_clock::now() < until) {
            pause();
            running = children_of("/proc", self, programs);
        }
        return running;
    };
    std::vector<KilledChild> killed;
    for (Child& child : wait_until(deadline)) {
        kill(child.pid, SIGKILL);
        killed.push_back({child.pid, std::move(child.program), child.stopped});
    }
    // A killed process is gone as soon as the kernel has let go of it; only one inside a system
    // call that cannot be interrupted may take longer, and is not waited for past this.
    wait_until(std::chrono::steady_clock::now() + kKilledPatience);
    return killed;
}

}  // namespace morvi::fw
