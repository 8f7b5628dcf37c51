#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cue/cue_image.h"

namespace morvi {

// Pixel buffers the size of a screen, made and dropped with every cue, in pages of their own that
// go back to the system as soon as they are freed. glibc maps so large a block only until the
// first one is freed; from then on it serves them from its heap, which keeps the memory of the
// largest after every cue has ended, and makes each new one's first touch slow on whichever
// thread allocates next. They hold pictures of the screen, so their pages are left out of core
// dumps: a crash report carries no picture of what the user had on screen.

struct UnmapBytes {
    std::size_t size = 0;
    void operator()(std::uint8_t* bytes) const;
};
using MappedBytes = std::unique_ptr<std::uint8_t[], UnmapBytes>;

// `size` bytes, all zero; null when none can be mapped (or for 0 bytes).
MappedBytes map_bytes(std::size_t size);

// Leaves the pages of a mapping (its whole length, from a page's start) out of core dumps; false
// when the system refuses.
bool leave_out_of_core_dumps(void* mapping, std::size_t size);

// An image surface of that format and size, all zero (transparent), whose pixels are mapped as
// above and unmapped when cairo lets the surface go; null when it cannot be made.
CueImage make_mapped_image(cairo_format_t format, int width, int height);

}  // namespace morvi
