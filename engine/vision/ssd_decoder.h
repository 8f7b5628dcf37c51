#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "vision/rotated_rect.h"

namespace morvi::vision {

// One object found by a single-shot detector. Box and keypoints are normalised to the model's
// square input (0–1 across it), y downward.
struct Detection {
    float score = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::vector<Vec2> keypoints;
};

// Turns the raw outputs of an SSD-style detector with fixed-size square anchors (two per cell
// and layer) into detections.
class SsdDecoder {
  public:
    // `strides`: the stride of each anchor layer; consecutive layers of equal stride share one
    // grid.
    SsdDecoder(int inputSize, std::span<const int> strides, int keypointCount);

    std::size_t anchorCount() const { return anchors_.size(); }
    std::size_t valuesPerAnchor() const { return 4 + 2 * static_cast<std::size_t>(keypoints_); }

    // `boxes`: per anchor the centre offset, width, height and keypoint offsets, in input pixels;
    // `scores`: one logit per anchor. Detections scoring below `minScore` and any with
    // non-finite values are dropped. Sizes must match anchorCount().
    std::vector<Detection> decode(std::span<const float> boxes, std::span<const float> scores,
                                  float minScore) const;

  private:
    double inputSize_;
    int keypoints_;
    std::vector<Vec2> anchors_;  // centres, normalised
};

// Merges detections that overlap by more than `minOverlap` (intersection over union) into their
// score-weighted mean, keeping the best score; strongest first.
std::vector<Detection> weighted_nms(std::vector<Detection> detections, double minOverlap);

}  // namespace morvi::vision
