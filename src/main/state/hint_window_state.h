#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "state/blur_animation.h"
#include "state/guarded.h"

namespace morvi {

// The cue overlay controller's state.
struct HintWindowState {
    explicit HintWindowState(std::filesystem::path log_path) : hint_log_path(std::move(log_path)) {}
    const std::filesystem::path hint_log_path;
    std::atomic<std::uint64_t> revision{0};
    std::atomic<std::uint64_t> completed_revision{0};
    std::atomic<std::uint64_t> fade_generation{0};
    // The safety hide of the current web cue: how long after its arming it fires, and which
    // arming is the live one (an earlier one does nothing when it fires).
    std::atomic<std::uint64_t> safety_hide_ms{0};
    std::atomic<std::uint64_t> safety_generation{0};
    std::atomic<std::int64_t> level_milli{0};
    // The cue whose overlay window is shown but kept transparent until its page tells of its
    // first frame; 0 for none.
    std::atomic<std::uint64_t> undrawn_revision{0};
    Guarded<BlurAnimation> blur_animation;
    std::atomic<bool> native_renderer{true};
    std::atomic<bool> cues_enabled{false};
};

}  // namespace morvi
