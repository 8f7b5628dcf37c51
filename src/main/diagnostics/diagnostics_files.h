#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "commands/diagnostics_commands.h"
#include "diagnostics/local_time.h"
#include "fw/command.h"
#include "state/diagnostic_sample.h"
#include "state/diagnostic_state.h"
#include "state/monotonic_instant.h"
#include "state/spike_state.h"

namespace morvi::diagnostics {

// The diagnostics switch and the page's samples, the bodies of the page's diagnostics commands.
// On the UI thread.
class DiagnosticsSwitch final : public commands::DiagnosticsCommands {
  public:
    // `folder` is the diagnostics folder, the CSV file's folder; `engine_logging` switches the
    // engine's camera log; `monotonic` stamps a sample's arrival.
    DiagnosticsSwitch(std::filesystem::path folder, SpikeState& spike, DiagnosticState& samples,
                      std::function<void(bool)> engine_logging,
                      std::function<MonotonicInstant()> monotonic);

    // On: creates the folder, keeps the newest run files, writes the CSV header when the file
    // does not exist yet, starts the engine's camera log and lets rows and cue lines be written.
    // A failure to create the folder, list it or write the header is answered with the system's
    // message, and then neither the engine's log nor the switch changes; anything but a regular
    // file at the CSV's name is left as it is (told once), and diagnostics go on without the CSV.
    // Off: stops both at once; nothing is deleted.
    fw::CommandResult alpha_logging(bool enabled) override;

    // Keeps the sample when its sequence is higher than the stored one's, so a late or repeated
    // sample never replaces a newer one and a sample with sequence 0 is never kept; null.
    fw::CommandResult alpha_diagnostic(const DiagnosticSample& sample) override;

  private:
    const std::filesystem::path folder_;
    SpikeState& spike_;
    DiagnosticState& samples_;
    const std::function<void(bool)> engine_logging_;
    const std::function<MonotonicInstant()> monotonic_;
};

// Appends one row to the run's CSV while diagnostics are on and the file has room; a failure
// loses the row. The supervision thread's.
void append_csv_row(const SpikeState& spike, std::string_view row);

// Appends one cue log line, "<local time with milliseconds> rev=<revision> <message>", while
// diagnostics are on and the log has room; a failure loses the line. Any thread.
void hint_log(const SpikeState& spike, const std::filesystem::path& hint_log_path,
              const LocalClock& clock, std::uint64_t revision, std::string_view message);

}  // namespace morvi::diagnostics
