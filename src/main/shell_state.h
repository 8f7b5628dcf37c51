#pragma once

// The shell's shared records: one instance each for the whole process, registered with the host
// and reachable from every command, handler and thread that holds it. Flags and counters are
// atomics; strings and compound values sit behind their own mutex.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "blur_animation.h"
#include "diagnostic_sample.h"
#include "guarded.h"
#include "performance.h"
#include "tray_items.h"

namespace morvi {

using MonotonicInstant = std::chrono::steady_clock::time_point;

// The interface language, "de" or "en".
struct AppLocale {
    explicit AppLocale(std::string language) : code(std::move(language)) {}
    Guarded<std::string> code;
};

// What the tray shows, kept so that a change of language can relabel it: the status line's German
// text and whether the pause entry reads "resume".
struct MenuMemory {
    Guarded<std::string> status_text{"Status: bereit"};
    std::atomic<bool> paused{false};
};

struct ReceivedDiagnosticSample {
    DiagnosticSample sample;
    std::optional<MonotonicInstant> arrived_at;
};

// The page's newest diagnostic sample, the whole record behind one mutex.
struct DiagnosticState {
    Guarded<ReceivedDiagnosticSample> newest;
};

// The cue overlay controller's state.
struct HintWindowState {
    explicit HintWindowState(std::filesystem::path log_path) : hint_log_path(std::move(log_path)) {}
    const std::filesystem::path hint_log_path;
    std::atomic<std::uint64_t> revision{0};
    std::atomic<std::uint64_t> completed_revision{0};
    std::atomic<std::uint64_t> fade_generation{0};
    std::atomic<std::int64_t> level_milli{0};
    Guarded<BlurAnimation> blur_animation;
    std::atomic<bool> native_renderer{true};
    std::atomic<bool> cues_enabled{false};
};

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

// The application menu's items, by id.
struct AppMenu {
    const std::string settings_item;
    const std::string quit_item;
};

// The tray menu's items, by id, and what the page last reported through its status command.
struct AlphaUiState {
    const std::array<std::string, 3> snooze_items{kSnooze15Item, kSnooze30Item, kSnooze60Item};
    const std::string status_item = kStatusItem;
    const std::string pause_item = kPauseItem;
    const std::string open_item = kOpenItem;
    const std::string preview_item = kPreviewItem;
    const std::string settings_item = kSettingsItem;
    const std::string quit_item = kQuitItem;
    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> interrupted{false};  // the page's heartbeat has stopped
};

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
