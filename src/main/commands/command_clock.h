#pragma once

#include <cstdint>
#include <functional>

#include "state/monotonic_instant.h"

namespace morvi::commands {

// The clocks the commands read: Unix time in milliseconds (UTC) for snooze deadlines, the
// monotonic clock for frame ages.
struct CommandClock {
    std::function<std::int64_t()> unix_ms;
    std::function<MonotonicInstant()> monotonic;
};

CommandClock system_command_clock();

}  // namespace morvi::commands
