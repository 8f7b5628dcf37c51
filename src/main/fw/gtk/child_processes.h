#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morvi::fw {

// The processes whose parent is `parent` and whose program's file name is `program`, read from
// `proc` (the /proc file system's layout). A child that has ended but is not reaped yet is left
// out: it writes nothing any more.
std::vector<int> running_children(const std::filesystem::path& proc, int parent,
                                  const std::string& program);

struct KilledChild {
    int pid;
    std::string program;
    bool stopped;  // stopped (SIGSTOP, a debugger) when it was killed
};

// Waits until this process's children that run one of `programs` have ended on their own,
// calling `pause` between two looks (it returns after a short while; WebKit, for one, ends its
// processes only while the main loop turns). Those still there at `deadline` (stuck, or stopped,
// which never ends on its own) are killed (SIGKILL) and briefly waited for; answers the ones
// killed.
std::vector<KilledChild> end_children(const std::vector<std::string>& programs,
                                      std::chrono::steady_clock::time_point deadline,
                                      const std::function<void()>& pause);

}  // namespace morvi::fw
