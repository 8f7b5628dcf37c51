#pragma once

#include <cstdint>
#include <limits>

namespace morvi {

// A cue revision arrives as a double but counts as an unsigned 64-bit integer: the larger of
// the value and 0, truncated toward zero. Values the integer cannot hold must not reach the
// conversion, so NaN counts as 0 and 2^64 or more (infinity included) saturates.
constexpr std::uint64_t revision_from_double(double revision) {
    if (!(revision > 0))
        return 0;
    if (revision >= 0x1p64)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(revision);
}

}  // namespace morvi
