#pragma once

#include <optional>
#include <string>

#include "preview/preview_overlay.h"

namespace morvi {

// An encoded preview picture: JPEG in standard base64 and its pixel size.
struct PreviewImage {
    std::string base64;
    int width = 0;
    int height = 0;
};

// The compact JSON document the page draws from; none when a number in it is not finite, which
// JSON cannot carry.
std::optional<std::string> preview_frame_json(const PreviewOverlay& overlay,
                                              const PreviewImage& image);

}  // namespace morvi
