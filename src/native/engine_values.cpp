#include "native/engine_values.h"

#include <cmath>
#include <limits>

namespace morvi::native_bridge {
namespace {

// A double holds the bounds of the integer type T only approximately; comparing against them as
// doubles before converting keeps the conversion in range.
template <class T>
T saturate(double value) {
    using limits = std::numeric_limits<T>;
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(limits::min())) {
        return limits::min();
    }
    // The largest value of a 32- or 64-bit type rounds up to a power of two as a double, which is
    // itself out of range.
    if (value >= static_cast<double>(limits::max())) {
        return limits::max();
    }
    return static_cast<T>(value);
}

}  // namespace

std::int32_t trunc_i32(double value) {
    return saturate<std::int32_t>(value);
}
std::uint32_t trunc_u32(double value) {
    return saturate<std::uint32_t>(value);
}
std::uint64_t trunc_u64(double value) {
    return saturate<std::uint64_t>(value);
}

std::optional<std::uint64_t> round_u64(double value) {
    if (!std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return saturate<std::uint64_t>(std::round(value));
}

std::int32_t distance_milli(double distance) {
    if (!std::isfinite(distance) || distance < 0) {
        return -1;
    }
    return saturate<std::int32_t>(std::round(distance * 1000));
}

}  // namespace morvi::native_bridge
