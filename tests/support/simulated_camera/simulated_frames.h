#pragma once

#include <cstdint>
#include <vector>

#include "analysis/bgra_frame.h"

namespace morvi::test {

// What a simulated camera puts into its buffers: the picture it films, scaled to the size it
// was set to and encoded as the camera would send it.
std::vector<std::uint8_t> yuyvPicture(const BgraFrame& picture, int width, int height);
std::vector<std::uint8_t> jpegPicture(const BgraFrame& picture, int width, int height);

// A flat mid-grey picture.
BgraFrame greyPicture(int width, int height);

}  // namespace morvi::test
