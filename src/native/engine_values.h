#pragma once

#include <cstdint>
#include <optional>

// The engine sends every number as a double; these turn them into the shell's integers without
// undefined behaviour: NaN gives 0 (or nothing), out-of-range values saturate.
namespace morvi::native_bridge {

// Truncated toward zero, saturating at the bounds; NaN gives 0.
std::int32_t trunc_i32(double value);
// Truncated toward zero, saturating; negative values and NaN give 0.
std::uint32_t trunc_u32(double value);
std::uint64_t trunc_u64(double value);

// Nearest whole number, halves away from zero, saturating; nothing for a negative value, NaN or
// an infinity.
std::optional<std::uint64_t> round_u64(double value);

// The nearest distance in thousandths (halves away from zero, saturating), -1 when the frame had
// none (a negative or non-finite value).
std::int32_t distance_milli(double distance);

}  // namespace morvi::native_bridge
