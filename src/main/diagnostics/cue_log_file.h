#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "cue/hint_log.h"
#include "diagnostics/local_time.h"
#include "state/spike_state.h"

namespace morvi::diagnostics {

// The run's cue log file: every writer of cue lines (the cue controller, the overlay's traces
// and the engine's cue panel through the native bridge) appends here. A line is written only while
// diagnostics are on and the file is below its cap, with one write, so lines from the UI thread,
// fade threads and hide timers stay whole without a lock.
class CueLogFile final : public cue::HintLog {
  public:
    CueLogFile(const SpikeState& spike, std::filesystem::path path, LocalClock clock);
    void append(std::uint64_t revision, std::string_view message) override;

  private:
    const SpikeState& spike_;
    const std::filesystem::path path_;
    const LocalClock clock_;
};

}  // namespace morvi::diagnostics
