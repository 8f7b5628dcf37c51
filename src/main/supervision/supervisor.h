#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "diagnostics/diagnostics_row.h"
#include "diagnostics/local_time.h"
#include "state/alpha_ui_state.h"
#include "state/diagnostic_state.h"
#include "state/monotonic_instant.h"
#include "state/native_state.h"
#include "state/spike_state.h"

namespace morvi::supervision {

// The records the loop reads and writes; they live as long as the host.
struct SupervisedRecords {
    SpikeState& spike;
    AlphaUiState& page_report;
    NativeState& native;
    const DiagnosticState& samples;
};

// What the loop asks of the rest of the shell. The status line and the two window questions are
// carried out on the UI thread while the loop waits; a window answer of none (no window, or the
// question failed) is written as "unknown".
struct SupervisionHooks {
    std::function<void(const std::string& german)> show_status;
    std::function<std::optional<bool>()> main_visible;
    std::function<std::optional<bool>()> main_minimized;
    std::function<MonotonicInstant()> monotonic;
    diagnostics::LocalClock local_clock;
};

// One second of the shell's supervision: the page's heartbeat, the engine's liveness, the tray's
// status line while detection runs, and with diagnostics on one CSV row. Keeps the count of
// silent seconds between calls.
class Supervisor {
  public:
    Supervisor(SupervisedRecords records, SupervisionHooks hooks, diagnostics::BuildColumns build);

    void supervise_once();

  private:
    void check_heartbeat(std::uint64_t heartbeats);
    void check_liveness(MonotonicInstant now);
    diagnostics::PageColumns page_columns(MonotonicInstant now, std::uint64_t heartbeats) const;

    SupervisedRecords records_;
    SupervisionHooks hooks_;
    diagnostics::BuildColumns build_;
    // Consecutive seconds without a page heartbeat while the page reports detection running.
    std::uint32_t silent_seconds_ = 0;
};

}  // namespace morvi::supervision
