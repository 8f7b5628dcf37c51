#pragma once

#include <chrono>

namespace morvi {

using MonotonicInstant = std::chrono::steady_clock::time_point;

}  // namespace morvi
