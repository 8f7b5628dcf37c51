/*
 * Scales a frame size down uniformly by the smaller of the two side-to-bound ratios, capped at 1
 * so that nothing grows.
 */
#include "analysis/analysis_geometry.h"

#include <algorithm>
#include <cmath>

namespace morvi::AnalysisGeometry {

AnalysisSize size(std::int64_t width, std::int64_t height, bool detail) {
    if (width <= 0 || height <= 0)
        return {};
    const double boundWidth = detail ? 1280 : 640;
    const double boundHeight = detail ? 720 : 480;
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    const double heightRatio = boundHeight / h;
    const double widthRatio = boundWidth / w;
    // Example: 1280 × 1024 without detail gives ratios 0.46875 and 0.5, hence 600 × 480.
    const double scale = std::min(heightRatio < widthRatio ? heightRatio : widthRatio, 1.0);
    // scale ≤ 1, so the results never exceed the inputs and always fit the integer type.
    return {std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(scale * w)), 1),
            std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(scale * h)), 1)};
}

}  // namespace morvi::AnalysisGeometry
