/*
 * Measures processes through Linux's /proc files. parse_stat turns one /proc/<pid>/stat line into
 * a pid, a parent and the sum of user and system ticks, and read_usage feeds it the first line of
 * that file. process_tree reads every numeric /proc entry, then follows parent links out from the
 * root. read_rollup takes memory totals from smaps_rollup, and tick_seconds converts ticks using
 * the system's clock rate.
 */
#include "process_usage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace morvi::bench {

std::optional<ProcessUsage> parse_stat(const std::string& line) {
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so it ends at the
    // last closing one.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return std::nullopt;
    }
    ProcessUsage usage;
    usage.name = line.substr(open + 1, close - open - 1);
    std::istringstream head(line.substr(0, open));
    if (!(head >> usage.pid)) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(close + 1));
    std::vector<std::string> after;
    for (std::string field; fields >> field;) {
        after.push_back(field);
    }
    // After the name: state (3), ppid (4), …, utime (14), stime (15), counted from 1.
    constexpr std::size_t kParent = 4 - 3;
    constexpr std::size_t kUser = 14 - 3;
    constexpr std::size_t kSystem = 15 - 3;
    // At least 13 fields must follow the name; shorter lines give nothing.
    if (after.size() <= kSystem) {
        return std::nullopt;
    }
    try {
        usage.parent = std::stoi(after[kParent]);
        usage.cpu_ticks = std::stoll(after[kUser]) + std::stoll(after[kSystem]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return usage;
}

std::optional<ProcessUsage> read_usage(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    return parse_stat(line);
}

std::vector<ProcessUsage> process_tree(int root) {
    std::map<int, ProcessUsage> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that exits between the listing and this read yields no line and is left out.
        if (const std::optional<ProcessUsage> usage = read_usage(std::stoi(name))) {
            all.emplace(usage->pid, *usage);
        }
    }
    std::vector<ProcessUsage> tree;
    // A root that is not running gives an empty tree.
    if (const auto found = all.find(root); found != all.end()) {
        tree.push_back(found->second);
    }
    // The loop indexes `tree` while appending to it, so every child added is later scanned as a
    // parent and grandchildren are found too; the size is re-read on each pass.
    for (std::size_t at = 0; at < tree.size(); ++at) {
        for (const auto& [pid, usage] : all) {
            if (usage.parent == tree[at].pid) {
                tree.push_back(usage);
            }
        }
    }
    return tree;
}

std::optional<MemoryRollup> read_rollup(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!in) {
        return std::nullopt;
    }
    MemoryRollup rollup;
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        long long kib = 0;
        if (!(fields >> key >> kib)) {
            continue;
        }
        if (key == "Rss:") {
            rollup.rss_kib = kib;
            // Only an Rss line makes the result count; a missing Pss or Anonymous line stays 0.
            any = true;
        } else if (key == "Pss:") {
            rollup.pss_kib = kib;
        } else if (key == "Anonymous:") {
            rollup.anonymous_kib = kib;
        }
    }
    return any ? std::optional(rollup) : std::nullopt;
}

double tick_seconds(long long ticks) {
    // Read once, on the first call, then reused.
    static const long per_second = sysconf(_SC_CLK_TCK);
    return static_cast<double>(ticks) / static_cast<double>(per_second);
}

}  // namespace morvi::bench
