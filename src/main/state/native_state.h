#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "state/guarded.h"
#include "state/monotonic_instant.h"
#include "state/performance.h"

namespace morvi {

struct HintStyle {
    std::string style = "lavender-vignette";
    std::uint8_t intensity = 2;  // 1 to 3
};

// Everything the engine has reported, as the shell keeps it. Scalars are read and written with
// relaxed ordering (each is a value of its own; nothing is published through them), except
// hint_active, which is swapped and read sequentially consistent so that exactly one of its racing
// writers sees a rising edge. Each compound field has its own mutex, and no path holds two.
struct NativeState {
    Guarded<std::optional<std::int64_t>> snooze_until;  // Unix milliseconds
    Guarded<std::optional<MonotonicInstant>> last_raw_frame_at;
    Guarded<std::optional<MonotonicInstant>> last_frame_at;  // the last analysed frame
    Guarded<Performance> performance;
    Guarded<HintStyle> hint_style;  // of the next approach cue

    std::atomic<std::uint64_t> raw_frames_total{0};
    std::atomic<std::uint64_t> vision_started_total{0};
    std::atomic<std::uint64_t> face_finished_total{0};
    std::atomic<std::uint64_t> hands_finished_total{0};
    std::atomic<std::uint64_t> queue_ticks_total{0};
    std::atomic<std::uint64_t> restarts_total{0};
    std::atomic<std::uint64_t> dropped_total{0};
    std::atomic<std::uint64_t> face_frames_total{0};
    std::atomic<std::uint64_t> hand_frames_total{0};
    std::atomic<std::uint64_t> frames_total{0};
    std::atomic<std::uint64_t> errors_total{0};
    std::atomic<std::uint64_t> hints_total{0};

    // Milliseconds; the maxima are never reset.
    std::atomic<std::uint64_t> inference_last_ms{0};
    std::atomic<std::uint64_t> inference_max_ms{0};
    std::atomic<std::uint64_t> preview_last_ms{0};
    std::atomic<std::uint64_t> preview_max_ms{0};

    std::atomic<std::int32_t> tracking_issue{0};  // 0 none, 1 no face, 2 no hand point, 3 failed
    std::atomic<std::int32_t> engine_state{0};    // as the engine sent it, unrefined
    std::atomic<std::int32_t> analysis_stage{0};
    std::atomic<std::int32_t> connection_flags{-1};  // bit 0 enabled, bit 1 active; -1 none
    std::atomic<std::int32_t> device_source{0};      // 1 built-in camera, 2 another
    std::atomic<std::int32_t> interrupted{0};
    std::atomic<std::int32_t> runtime_error_code{0};
    std::atomic<std::int32_t> device_flags{0};     // bit 0 connected, bit 1 suspended
    std::atomic<std::int32_t> distance_milli{-1};  // nearest distance x 1000; -1 none

    std::atomic<bool> running{false};      // the user has started detection and not stopped it
    std::atomic<bool> hint_active{false};  // the shell's copy of the engine's approach flag
    std::atomic<bool> tracking_uncertain{false};
};

}  // namespace morvi
