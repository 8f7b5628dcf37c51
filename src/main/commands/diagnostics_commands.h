#pragma once

#include "fw/command.h"
#include "state/diagnostic_sample.h"

namespace morvi::commands {

// The page's diagnostics switch and its diagnostic samples; the diagnostics files answer them.
class DiagnosticsCommands {
  public:
    virtual ~DiagnosticsCommands() = default;
    // Switches the run's diagnostics files on or off; null, or the text of a failed file step.
    virtual fw::CommandResult alpha_logging(bool enabled) = 0;
    // Keeps the sample when it is newer than the stored one; null.
    virtual fw::CommandResult alpha_diagnostic(const DiagnosticSample& sample) = 0;
};

}  // namespace morvi::commands
