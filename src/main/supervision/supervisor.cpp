#include "supervision/supervisor.h"

#include <array>
#include <chrono>
#include <limits>
#include <utility>

#include "diagnostics/diagnostics_files.h"
#include "supervision/status_line.h"
#include "telemetry/native_status.h"

namespace morvi::supervision {
namespace {

// The page must call in at least once in this many seconds while it reports detection running.
constexpr std::uint32_t kHeartbeatSilenceSeconds = 12;

// Without an analysed frame for longer than this the approach flag is no longer believed.
constexpr std::chrono::seconds kFrameLiveness{8};

}  // namespace

Supervisor::Supervisor(SupervisedRecords records, SupervisionHooks hooks,
                       diagnostics::BuildColumns build)
    : records_(records), hooks_(std::move(hooks)), build_(build) {}

void Supervisor::supervise_once() {
    const std::uint64_t heartbeats = records_.spike.tick_count.exchange(0);
    check_heartbeat(heartbeats);
    const MonotonicInstant now = hooks_.monotonic();
    check_liveness(now);

    // The row has no effect while diagnostics are off, so neither it nor its window questions
    // are made then.
    const bool logging = records_.spike.logging.load();
    std::optional<diagnostics::PageColumns> page;
    if (logging) {
        page = page_columns(now, heartbeats);
    }

    const NativeState& native = records_.native;
    const telemetry::StatusInputs inputs = telemetry::read_status_inputs(native, now);
    if (const std::optional<std::string> line =
            detection_status_line(native.running.load(std::memory_order_relaxed), inputs)) {
        hooks_.show_status(*line);
    }

    if (!page) {
        return;
    }
    const diagnostics::NativeColumns native_columns =
        diagnostics::read_native_columns(native, inputs.frame_age_ms, inputs.raw_frame_age_ms);
    const std::array<std::string, 36> performance = native.performance.get().csv();
    diagnostics::append_csv_row(
        records_.spike, diagnostics::diagnostics_row(*page, build_, native_columns, performance));
}

void Supervisor::check_heartbeat(std::uint64_t heartbeats) {
    AlphaUiState& page = records_.page_report;
    if (records_.native.running.load(std::memory_order_relaxed)) {
        // The engine's own detection has no page heartbeat to miss.
        silent_seconds_ = 0;
        page.interrupted.exchange(false);
        return;
    }
    const bool page_running = page.running.load();
    const bool page_paused = page.paused.load();
    if (!page_running || page_paused || heartbeats > 0) {
        silent_seconds_ = 0;
        const bool was_interrupted = page.interrupted.exchange(false);
        if (was_interrupted && page_running && !page_paused) {
            hooks_.show_status("Status: aktiv");
        }
        return;
    }
    if (silent_seconds_ < std::numeric_limits<std::uint32_t>::max()) {
        ++silent_seconds_;
    }
    const bool interrupted = silent_seconds_ >= kHeartbeatSilenceSeconds;
    page.interrupted.exchange(interrupted);
    if (interrupted) {
        hooks_.show_status("Status: Erkennung unterbrochen");
    }
}

void Supervisor::check_liveness(MonotonicInstant now) {
    const std::optional<MonotonicInstant> last_frame = records_.native.last_frame_at.get();
    if (!last_frame || now - *last_frame > kFrameLiveness) {
        // Swapped, not stored, so that exactly one racing writer sees the next rising edge.
        records_.native.hint_active.exchange(false);
        records_.native.tracking_uncertain.store(true, std::memory_order_relaxed);
    }
}

diagnostics::PageColumns Supervisor::page_columns(MonotonicInstant now,
                                                  std::uint64_t heartbeats) const {
    const SpikeState& spike = records_.spike;
    diagnostics::PageColumns page;
    page.timestamp = diagnostics::iso_timestamp(hooks_.local_clock());
    page.seconds_since_start =
        std::chrono::duration_cast<std::chrono::seconds>(now - spike.started_at).count();
    page.heartbeats = heartbeats;
    page.visibility = spike.visibility.get();
    page.has_focus = spike.has_focus.load();
    page.main_visible = hooks_.main_visible();
    page.main_minimized = hooks_.main_minimized();
    const ReceivedDiagnosticSample received = records_.samples.newest.get();
    page.sample = received.sample;
    page.sample_age_ms = telemetry::age_ms(received.arrived_at, now);
    return page;
}

}  // namespace morvi::supervision
