#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/bgra_frame.h"
#include "vision/rotated_rect.h"

namespace morvi::vision {

// Where the frame sits inside a detector's square input after letterboxing.
struct Letterbox {
    int size = 0;
    double scaleX = 1, scaleY = 1;  // input pixels per frame pixel
    double padX = 0, padY = 0;      // input pixels

    // A point given normalised to the input square, in frame pixels.
    Vec2 toFrame(Vec2 normalised) const {
        return {(normalised.x * size - padX) / scaleX, (normalised.y * size - padY) / scaleY};
    }
};

// Pixels on their way into a model, kept between calls so that filling an input allocates
// nothing once the sizes have settled.
struct InputScratch {
    std::vector<std::uint8_t> pixels;  // BGRA, 4 bytes a pixel
    std::vector<std::uint8_t> planes;  // R, G, B planes of bytes
};

// Fills `tensor` (planar R, G, B planes of size × size) with the frame scaled to fit, centred,
// with a border of `low`; 0–255 maps to low–high.
Letterbox fill_letterboxed(const BgraFrame& frame, int size, float low, float high,
                           std::span<float> tensor, InputScratch& scratch);

// Fills `tensor` (planar R, G, B planes of size × size, values 0–1) with the part of the frame
// under `rect`, sampled bilinearly; beyond the frame the edge pixels repeat. A rectangle too
// large or not finite to be sampled leaves the tensor black.
void fill_crop(const BgraFrame& frame, const RotatedRect& rect, int size, std::span<float> tensor,
               InputScratch& scratch);

// A frame whose pixels can be read as promised by its size and stride.
bool readable(const BgraFrame& frame);

}  // namespace morvi::vision
