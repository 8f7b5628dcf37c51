#pragma once

#include "fw/host.h"
#include "native/engine_link.h"

namespace morvi::native_bridge {

// Registers NativeState and the two engine callbacks; registering creates the engine with its
// queues and timers. On the UI thread, once.
void install(fw::Host& host, const EngineLink& engine);

// The engine callback, on the engine queue, and the cue callback, on the UI thread.
void receive(std::int32_t code, double a, double b);
void receive_cue(std::int32_t code, double a, double b);

}  // namespace morvi::native_bridge
