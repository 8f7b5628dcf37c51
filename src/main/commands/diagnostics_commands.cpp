/*
 * Answers the page's diagnostics commands before the diagnostics files exist. Switching recording
 * off reaches the engine's camera log and the SpikeState flag; samples replace the stored
 * DiagnosticState sample only when their sequence is higher.
 */
#include "commands/diagnostics_commands.h"

#include <utility>

#include "state/diagnostic_state.h"
#include "state/spike_state.h"

namespace morvi::commands {

PendingDiagnostics::PendingDiagnostics(fw::Host& host, EngineCalls& engine, CommandClock clock)
    : host_(host), engine_(engine), clock_(std::move(clock)) {}

fw::CommandResult PendingDiagnostics::alpha_logging(bool enabled) {
    if (enabled) {
        // Refused before anything changes, so the engine and SpikeState keep their logging value.
        return fw::CommandResult::error("diagnostics files are not available in this build");
    }
    engine_.logging(false);
    host_.state<SpikeState>().logging.store(false);
    return fw::CommandResult::null();
}

fw::CommandResult PendingDiagnostics::alpha_diagnostic(const DiagnosticSample& sample) {
    // Only this command, on the UI thread, replaces the sample, so reading it first is safe.
    Guarded<ReceivedDiagnosticSample>& newest = host_.state<DiagnosticState>().newest;
    // Strictly greater: with 7 stored, an incoming 7 or 5 is dropped and an 8 replaces it.
    if (newest.get().sample.sequence < sample.sequence) {
        newest.set(ReceivedDiagnosticSample{sample, clock_.monotonic()});
    }
    return fw::CommandResult::null();
}

}  // namespace morvi::commands
