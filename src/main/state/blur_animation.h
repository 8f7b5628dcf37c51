#pragma once

#include <cstdint>

namespace morvi {

// The animation settings every cue uses: peak blur in points, fades in milliseconds.
struct BlurAnimation {
    double blur = 4.0;
    std::uint64_t fadeIn = 800;
    std::uint64_t fadeOut = 800;
};

}  // namespace morvi
