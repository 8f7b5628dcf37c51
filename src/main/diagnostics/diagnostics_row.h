#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/diagnostic_sample.h"
#include "state/native_state.h"

namespace morvi::diagnostics {

// Columns 1 to 30: the moment, the page's heartbeat and focus, the build, the main window and
// the page's newest diagnostic sample.
struct PageColumns {
    std::string timestamp;  // iso_timestamp of the moment the row is made
    std::int64_t seconds_since_start = 0;
    std::uint64_t heartbeats = 0;  // since the previous row
    std::string visibility;        // as the page reported it
    bool has_focus = false;
    std::optional<bool> main_visible;  // none when the window is missing or the query failed
    std::optional<bool> main_minimized;
    std::optional<std::int64_t> sample_age_ms;  // none before the first sample
    DiagnosticSample sample;
};

// Columns 31 to 59: NativeState's fields with the two frame ages in whole milliseconds.
struct NativeColumns {
    bool running = false;
    std::int32_t engine_state = 0;
    std::uint64_t frames_total = 0;
    std::uint64_t errors_total = 0;
    std::uint64_t hints_total = 0;
    std::optional<std::int64_t> frame_age_ms;
    std::uint64_t raw_frames_total = 0;
    std::uint64_t vision_started_total = 0;
    std::uint64_t face_finished_total = 0;
    std::uint64_t hands_finished_total = 0;
    std::uint64_t queue_ticks_total = 0;
    std::uint64_t restarts_total = 0;
    std::int32_t analysis_stage = 0;
    std::optional<std::int64_t> raw_frame_age_ms;
    std::int32_t connection_flags = 0;
    std::int32_t device_source = 0;
    std::int32_t interrupted = 0;
    std::int32_t runtime_error_code = 0;
    std::int32_t device_flags = 0;
    std::uint64_t dropped_total = 0;
    std::uint64_t face_frames_total = 0;
    std::uint64_t hand_frames_total = 0;
    std::int32_t distance_milli = 0;
    bool hint_active = false;
    bool tracking_uncertain = false;
    std::uint64_t inference_last_ms = 0;
    std::uint64_t inference_max_ms = 0;
    std::uint64_t preview_last_ms = 0;
    std::uint64_t preview_max_ms = 0;
};

// Reads the fields one after the other (not one atomic picture: a counter may move between two
// reads); the ages come from the caller, who read the frame instants.
NativeColumns read_native_columns(const NativeState& native,
                                  std::optional<std::int64_t> frame_age_ms,
                                  std::optional<std::int64_t> raw_frame_age_ms);

// What identifies the program in every row.
struct BuildColumns {
    std::string_view version;    // "0.2.2"
    std::string_view build_sha;  // 40 lowercase hexadecimal digits
};

// One diagnostics row: the 95 values joined by "," and ended by one line feed. Values are never
// quoted, so the page's texts (visibility and the two error labels) pass the label filter: a ","
// or a line feed from the page cannot shift a later column.
std::string diagnostics_row(const PageColumns& page, const BuildColumns& build,
                            const NativeColumns& native,
                            const std::array<std::string, 36>& performance);

}  // namespace morvi::diagnostics
