// What a running process costs, as Linux's /proc tells it: processor time and memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvi::bench {

struct ProcessUsage {
    int pid = 0;
    int parent = 0;
    // The kernel's short name (at most 15 characters: "WebKitWebProces").
    std::string name;
    // User and system time of every thread, in clock ticks.
    long long cpu_ticks = 0;
};

// From the text of /proc/<pid>/stat; nothing when it is not such a line.
std::optional<ProcessUsage> parse_stat(const std::string& line);
std::optional<ProcessUsage> read_usage(int pid);

// The process and every process below it, as they run now.
std::vector<ProcessUsage> process_tree(int root);

struct MemoryRollup {
    long long rss_kib = 0;
    long long pss_kib = 0;
    long long anonymous_kib = 0;
};

// The totals of /proc/<pid>/smaps_rollup; nothing when the process is gone.
std::optional<MemoryRollup> read_rollup(int pid);

// Clock ticks as seconds.
double tick_seconds(long long ticks);

}  // namespace morvi::bench
