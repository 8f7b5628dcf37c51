/*
 * Builds one diagnostics CSV row as text. read_native_columns copies the engine's shared atomic
 * fields into a plain NativeColumns. diagnostics_row then lays out the page columns, the native
 * columns and the 36 performance values through a private Row, which collects each value as text
 * and joins them at the end. The order of the add calls is the column order, so adding, moving or
 * removing a call shifts every later column and must match the CSV header's order. Only the three
 * page texts go through the label filter; the other values are numbers, flags or build texts.
 */
#include "diagnostics/diagnostics_row.h"

#include <atomic>
#include <vector>

#include "diagnostics/csv_columns.h"
#include "diagnostics/csv_text.h"
#include "diagnostics/label_filter.h"

namespace morvi::diagnostics {
namespace {

// Each field is loaded on its own with no ordering against the other loads, which is enough for
// counters copied into a report.
template <class T>
T relaxed(const std::atomic<T>& field) {
    return field.load(std::memory_order_relaxed);
}

// An absent value becomes the text "unknown" rather than a flag, so a failed window query stays
// distinct from false.
std::string optional_flag(std::optional<bool> value) {
    return value ? std::string(flag_text(*value)) : "unknown";
}

// An absent age is written as -1, as before the first sample; a present age of 250 ms is written
// as 250.
std::string age_text(std::optional<std::int64_t> age_ms) {
    return integer_text(age_ms.value_or(-1));
}

// The row's values, joined at the end.
class Row {
  public:
    // Reserving the column count up front keeps the vector from regrowing while the values are
    // added.
    Row() { values_.reserve(kCsvColumnCount); }

    void add(std::string value) { values_.push_back(std::move(value)); }
    void add(std::string_view value) { values_.emplace_back(value); }
    void add(const char* value) { values_.emplace_back(value); }
    void add_flag(bool value) { values_.emplace_back(flag_text(value)); }
    template <std::integral Integer>
    void add_integer(Integer value) {
        values_.push_back(integer_text(value));
    }

    // Puts a comma between values, none after the last, then one line feed: "a", "b", "c" give
    // "a,b,c\n". Nothing is quoted or escaped, so a comma inside a value would add a column.
    std::string joined() const {
        std::string text;
        for (std::size_t index = 0; index < values_.size(); ++index) {
            if (index > 0) {
                text += ',';
            }
            text += values_[index];
        }
        text += '\n';
        return text;
    }

  private:
    std::vector<std::string> values_;
};

// Adds the first 30 columns: 10 from the page and the build, then 20 from the page's newest
// sample.
void add_page(Row& row, const PageColumns& page, const BuildColumns& build) {
    row.add(page.timestamp);
    row.add_integer(page.seconds_since_start);
    row.add_integer(page.heartbeats);
    // The visibility text is filtered like the error labels, to at most 32 kept characters, so it
    // cannot bring a comma or line feed into the row.
    row.add(diagnostic_label(page.visibility, kLabelLimit));
    row.add_flag(page.has_focus);
    row.add(build.version);
    row.add(build.build_sha);
    row.add(optional_flag(page.main_visible));
    row.add(optional_flag(page.main_minimized));
    row.add(age_text(page.sample_age_ms));

    const DiagnosticSample& sample = page.sample;
    row.add_integer(sample.sequence);
    row.add_integer(sample.timerTotal);
    row.add_integer(sample.heartbeatTotal);
    row.add_integer(sample.videoChangesTotal);
    row.add_integer(sample.attemptsTotal);
    row.add_integer(sample.errorsTotal);
    row.add_integer(sample.ipcFailures);
    row.add_integer(sample.watchdogTotal);
    row.add_integer(sample.restartsTotal);
    row.add_flag(sample.running);
    row.add_flag(sample.paused);
    row.add(plain_decimal(sample.videoTime));
    row.add_integer(sample.readyState);
    row.add_flag(sample.videoPaused);
    row.add_flag(sample.trackLive);
    row.add_flag(sample.trackMuted);
    row.add_integer(sample.decodedFrames);
    row.add(diagnostic_label(sample.lastErrorKind, kLabelLimit));
    row.add(diagnostic_label(sample.lastErrorStage, kLabelLimit));
    row.add_integer(sample.lastErrorAtMs);
}

// Adds the next 29 columns in the same order as NativeColumns' fields; each absent frame age
// becomes -1.
void add_native(Row& row, const NativeColumns& native) {
    row.add_flag(native.running);
    row.add_integer(native.engine_state);
    row.add_integer(native.frames_total);
    row.add_integer(native.errors_total);
    row.add_integer(native.hints_total);
    row.add(age_text(native.frame_age_ms));
    row.add_integer(native.raw_frames_total);
    row.add_integer(native.vision_started_total);
    row.add_integer(native.face_finished_total);
    row.add_integer(native.hands_finished_total);
    row.add_integer(native.queue_ticks_total);
    row.add_integer(native.restarts_total);
    row.add_integer(native.analysis_stage);
    row.add(age_text(native.raw_frame_age_ms));
    row.add_integer(native.connection_flags);
    row.add_integer(native.device_source);
    row.add_integer(native.interrupted);
    row.add_integer(native.runtime_error_code);
    row.add_integer(native.device_flags);
    row.add_integer(native.dropped_total);
    row.add_integer(native.face_frames_total);
    row.add_integer(native.hand_frames_total);
    row.add_integer(native.distance_milli);
    row.add_flag(native.hint_active);
    row.add_flag(native.tracking_uncertain);
    row.add_integer(native.inference_last_ms);
    row.add_integer(native.inference_max_ms);
    row.add_integer(native.preview_last_ms);
    row.add_integer(native.preview_max_ms);
}

}  // namespace

NativeColumns read_native_columns(const NativeState& native,
                                  std::optional<std::int64_t> frame_age_ms,
                                  std::optional<std::int64_t> raw_frame_age_ms) {
    // Only hint_active is read with the default sequentially consistent load; every other field
    // uses the relaxed helper. The two ages are stored as the caller passed them.
    return NativeColumns{
        .running = relaxed(native.running),
        .engine_state = relaxed(native.engine_state),
        .frames_total = relaxed(native.frames_total),
        .errors_total = relaxed(native.errors_total),
        .hints_total = relaxed(native.hints_total),
        .frame_age_ms = frame_age_ms,
        .raw_frames_total = relaxed(native.raw_frames_total),
        .vision_started_total = relaxed(native.vision_started_total),
        .face_finished_total = relaxed(native.face_finished_total),
        .hands_finished_total = relaxed(native.hands_finished_total),
        .queue_ticks_total = relaxed(native.queue_ticks_total),
        .restarts_total = relaxed(native.restarts_total),
        .analysis_stage = relaxed(native.analysis_stage),
        .raw_frame_age_ms = raw_frame_age_ms,
        .connection_flags = relaxed(native.connection_flags),
        .device_source = relaxed(native.device_source),
        .interrupted = relaxed(native.interrupted),
        .runtime_error_code = relaxed(native.runtime_error_code),
        .device_flags = relaxed(native.device_flags),
        .dropped_total = relaxed(native.dropped_total),
        .face_frames_total = relaxed(native.face_frames_total),
        .hand_frames_total = relaxed(native.hand_frames_total),
        .distance_milli = relaxed(native.distance_milli),
        .hint_active = native.hint_active.load(),
        .tracking_uncertain = relaxed(native.tracking_uncertain),
        .inference_last_ms = relaxed(native.inference_last_ms),
        .inference_max_ms = relaxed(native.inference_max_ms),
        .preview_last_ms = relaxed(native.preview_last_ms),
        .preview_max_ms = relaxed(native.preview_max_ms),
    };
}

// Page and build first, native second, performance last: 30 + 29 + 36 = 95 values on one line.
std::string diagnostics_row(const PageColumns& page, const BuildColumns& build,
                            const NativeColumns& native,
                            const std::array<std::string, 36>& performance) {
    Row row;
    add_page(row, page, build);
    add_native(row, native);
    // The performance values are added as given, without label filtering.
    for (const std::string& value : performance) {
        row.add(value);
    }
    return row.joined();
}

}  // namespace morvi::diagnostics
