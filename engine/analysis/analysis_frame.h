#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/bgra_frame.h"

namespace morvi {

// Shrinks camera frames to their analysis size into one buffer that is reused from frame to
// frame. Engine queue only.
class AnalysisFrame {
  public:
    // The frame to analyse: the input itself when it already has the analysis size, else the
    // downscaled copy. None when the input's pixels do not cover its size or scaling fails.
    std::optional<BgraFrame> image(const BgraFrame& frame, bool detail);

  private:
    // Replaced when the target size changes, and when a previous result is still held
    // elsewhere: a frame once handed out never changes under its holder.
    std::shared_ptr<std::vector<std::uint8_t>> analysisBuffer_;
    int bufferWidth_ = 0;
    int bufferHeight_ = 0;
};

}  // namespace morvi
