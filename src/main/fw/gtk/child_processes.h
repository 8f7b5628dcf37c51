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

// Ends this process's children that run `program` (SIGTERM) and waits until none runs, or
// `limit` has passed.
void end_children(const std::string& program, std::chrono::milliseconds limit);

}  // namespace morvi::fw
