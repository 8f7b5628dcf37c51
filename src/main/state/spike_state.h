#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "state/guarded.h"
#include "state/monotonic_instant.h"

namespace morvi {

// The run's page-driven diagnostics: the CSV file, the start instant, page heartbeats and what
// the page reports about itself.
struct SpikeState {
    SpikeState(std::filesystem::path csv_path, MonotonicInstant started)
        : csv_log_path(std::move(csv_path)), started_at(started) {}
    const std::filesystem::path csv_log_path;
    const MonotonicInstant started_at;
    std::atomic<std::uint64_t> tick_count{0};
    Guarded<std::string> visibility{"visible"};
    std::atomic<bool> has_focus{true};
    std::atomic<bool> logging{false};
};

}  // namespace morvi
