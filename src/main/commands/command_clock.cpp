/*
 * Supplies the system clocks: Unix milliseconds from the system clock and monotonic time from the
 * steady clock.
 */
#include "commands/command_clock.h"

#include <chrono>

namespace morvi::commands {

CommandClock system_command_clock() {
    return {[] {
                using namespace std::chrono;
                // Counts whole milliseconds since the epoch, truncated by duration_cast.
                return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
            },
            [] { return std::chrono::steady_clock::now(); }};
}

}  // namespace morvi::commands
