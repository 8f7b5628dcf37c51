#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace morvi::fw {

// The processes whose parent is `parent` and whose program's file name is `program`, read from
// `proc` (the /proc file system's layout). A child that has ended but is not reaped yet is left
// out: it writes nothing any more.
std::vector<int> running_children(const std::filesystem::path& proc, int parent,
                                  const std::string& program);

// Ends this process's children that run `program`: asks them to end (SIGTERM) and waits until
// none runs. Those still running at `deadline` (stuck, stopped, or ignoring the request) are
// killed (SIGKILL) and briefly waited for; answers the ones killed.
std::vector<int> end_children(const std::string& program,
                              std::chrono::steady_clock::time_point deadline);

}  // namespace morvi::fw
