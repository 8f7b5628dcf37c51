#pragma once

#include <cstdint>

#include "state/performance.h"

namespace morvi::native_bridge {

// Applies an engine telemetry event (codes 24 to 36, both values finite) to the record; other
// codes change nothing.
void apply_performance_event(Performance& performance, std::int32_t code, double a, double b);

}  // namespace morvi::native_bridge
