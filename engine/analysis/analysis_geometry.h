#pragma once

#include <cstdint>

namespace morvi {

struct AnalysisSize {
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool operator==(const AnalysisSize&) const = default;
};

// The size a camera frame is analysed at: scaled down (never up) to fit 640 × 480, or
// 1280 × 720 with `detail`, keeping its proportions.
namespace AnalysisGeometry {

// (0, 0) for a frame without pixels; otherwise each side is at least 1.
AnalysisSize size(std::int64_t width, std::int64_t height, bool detail);

}  // namespace AnalysisGeometry

}  // namespace morvi
