#pragma once

#include "native/native_bridge.h"

namespace morvi {

// The native bridge's way to the cue controller that the setup installs: its cue requests and
// its cue log lines.
native_bridge::BridgeHooks cue_controller_hooks();

}  // namespace morvi
