/*
 * Holds the fixed list of diagnostics CSV column names and builds the header line from it. The
 * array's size and the returned span's extent are both kCsvColumnCount, so a change to the count
 * must also change the list.
 */
#include "diagnostics/csv_columns.h"

namespace morvi::diagnostics {
namespace {

// Position here is the column's index in each row. A list longer than the count does not compile;
// a shorter one would leave empty names at the end.
constexpr std::array<std::string_view, kCsvColumnCount> kNames = {
    "iso_timestamp",
    "sekunden_seit_start",
    "callbacks_letzte_sekunde",
    "visibilityState",
    "hasFocus",
    "app_version",
    "build_sha",
    "native_visible",
    "native_minimized",
    "js_received_age_ms",
    "js_sequence",
    "timer_total",
    "heartbeat_total",
    "video_changes_total",
    "attempts_total",
    "errors_total",
    "ipc_failures",
    "watchdog_total",
    "restarts_total",
    "running",
    "paused",
    "video_time",
    "video_ready_state",
    "video_paused",
    "track_live",
    "track_muted",
    "decoded_frames",
    "last_error_kind",
    "last_error_stage",
    "last_error_at_ms",
    "native_enabled",
    "native_status",
    "native_frames_total",
    "native_errors_total",
    "native_hints_total",
    "native_frame_age_ms",
    "native_raw_frames_total",
    "native_vision_started_total",
    "native_face_finished_total",
    "native_hands_finished_total",
    "native_queue_ticks_total",
    "native_restarts_total",
    "native_stage",
    "native_raw_frame_age_ms",
    "native_connection_flags",
    "native_device_source",
    "native_interrupted",
    "native_runtime_error_code",
    "native_device_flags",
    "native_dropped_total",
    "native_face_frames_total",
    "native_hand_frames_total",
    "native_distance_milli",
    "native_hint_active",
    "native_tracking_uncertain",
    "native_inference_last_ms",
    "native_inference_max_ms",
    "native_preview_last_ms",
    "native_preview_max_ms",
    "native_cpu_percent",
    "native_peak_rss_mb",
    "native_thermal_state",
    "native_quality_profile",
    "native_width",
    "native_height",
    "native_face_ms",
    "native_hand_ms",
    "native_sound_requests",
    "native_sound_started",
    "native_sound_failed",
    "native_sound_start_ms",
    "native_visual_presentations",
    "native_visual_dispatch_ms",
    "native_sound_enabled",
    "native_sound_volume",
    "native_source_width",
    "native_source_height",
    "native_prepare_ms",
    "native_detection_reason",
    "native_gate_phase",
    "native_valid_fingers",
    "native_fallback_fingers",
    "native_no_mouth_total",
    "native_no_hand_total",
    "native_no_points_total",
    "native_outside_total",
    "native_waiting_total",
    "native_held_total",
    "native_analysis_error_total",
    "native_detection_mode",
    "native_detection_radius",
    "native_startup_stage",
    "native_session_start_ms",
    "native_first_frame_ms",
    "native_first_analysis_ms",
};

}  // namespace

// The fixed-extent span lets callers check the column count at compile time, without copying the
// names.
std::span<const std::string_view, kCsvColumnCount> csv_column_names() {
    return kNames;
}

// With 95 names this gives 94 commas, for example
// "iso_timestamp,sekunden_seit_start,…,native_first_analysis_ms" followed by a line feed. No name
// contains a comma or quote, so nothing is quoted.
std::string csv_header() {
    std::string header;
    for (const std::string_view name : kNames) {
        // Only an empty header means the first name, so there is no comma before it and none after
        // the last.
        if (!header.empty()) {
            header += ',';
        }
        header += name;
    }
    header += '\n';
    return header;
}

}  // namespace morvi::diagnostics
