#pragma once

#include <optional>
#include <string>

#include "telemetry/native_status.h"

namespace morvi::supervision {

// The tray's status line while the engine's detection is active or waiting for frames (engine
// state 2 or 9): a finer text than the engine state's, from the frame ages, the camera's device
// flags and the tracking issue. None while detection is off or in any other state, where the
// engine state's own text stays.
std::optional<std::string> detection_status_line(bool running,
                                                 const telemetry::StatusInputs& inputs);

}  // namespace morvi::supervision
