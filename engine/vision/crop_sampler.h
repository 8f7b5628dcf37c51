#pragma once

#include <span>

#include "analysis/bgra_frame.h"

namespace morvi::vision {

// Where input pixel (u, v) of a crop lies in the frame: (x, y) = origin + u · alongRow + v · down,
// in frame pixels whose centres sit at whole numbers.
struct CropMapping {
    double originX, originY;
    double alongRowX, alongRowY;
    double downX, downY;
};

// Fills `tensor` (planar R, G, B planes of size × size, values 0–1) by sampling the frame
// bilinearly at the mapped points, the edge pixels repeated beyond the frame, in one vectorised
// pass straight from the frame's bytes. False, with the tensor untouched, where this processor
// lacks the vector instructions or the frame is too small or too large for them; the caller
// then samples another way.
bool sample_crop_vectorised(const BgraFrame& frame, const CropMapping& mapping, int size,
                            std::span<float> tensor);

}  // namespace morvi::vision
