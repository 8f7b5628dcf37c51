#pragma once

#include "commands/command_clock.h"
#include "commands/engine_calls.h"
#include "fw/command.h"
#include "fw/host.h"
#include "state/diagnostic_sample.h"

namespace morvi::commands {

// The page's diagnostics switch and its diagnostic samples. The diagnostics files provide the
// real one; until then PendingDiagnostics answers.
class DiagnosticsCommands {
  public:
    virtual ~DiagnosticsCommands() = default;
    // Switches the run's diagnostics files on or off; null, or the text of a failed file step.
    virtual fw::CommandResult alpha_logging(bool enabled) = 0;
    // Keeps the sample when it is newer than the stored one; null.
    virtual fw::CommandResult alpha_diagnostic(const DiagnosticSample& sample) = 0;
};

// Diagnostics before the diagnostics files exist: samples are kept, recording can be switched
// off but not on.
class PendingDiagnostics final : public DiagnosticsCommands {
  public:
    PendingDiagnostics(fw::Host& host, EngineCalls& engine, CommandClock clock);
    fw::CommandResult alpha_logging(bool enabled) override;
    fw::CommandResult alpha_diagnostic(const DiagnosticSample& sample) override;

  private:
    fw::Host& host_;
    EngineCalls& engine_;
    CommandClock clock_;
};

}  // namespace morvi::commands
