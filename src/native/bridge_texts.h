#pragma once

#include <cstdint>
#include <string>

namespace morvi::native_bridge {

// The tray's German status text for an engine state; unknown states read as stopped.
std::string engine_state_text(std::int32_t state);

// The revision a cue panel event carries: truncated when finite and not negative, else 0.
std::uint64_t cue_revision(double value);

// The cue log message for a cue panel event with its second value.
std::string cue_log_message(std::int32_t code, double b);

}  // namespace morvi::native_bridge
