/*
 * Decodes single-shot detector outputs into boxes and keypoints normalised to the input square,
 * then merges overlapping ones. The constructor lays out one anchor centre per output row, decode
 * pairs row i of boxes and scores with anchor i, and weighted_nms averages each cluster of
 * detections. Anchors carry only a centre: box sizes come from the model's output in input pixels.
 */
#include "vision/ssd_decoder.h"

#include <algorithm>
#include <cmath>

namespace morvi::vision {

namespace {

double overlap(const Detection& a, const Detection& b) {
    const double width = std::min(a.xmax, b.xmax) - std::max(a.xmin, b.xmin);
    const double height = std::min(a.ymax, b.ymax) - std::max(a.ymin, b.ymin);
    if (!(width > 0 && height > 0)) {
        return 0.0;
    }
    const double intersection = width * height;
    const double unionArea = (a.xmax - a.xmin) * (a.ymax - a.ymin) +
                             (b.xmax - b.xmin) * (b.ymax - b.ymin) - intersection;
    return unionArea > 0 ? intersection / unionArea : 0.0;
}

bool all_finite(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// With inputSize 128 and strides {8, 16, 16, 16}: the first run gives 16 × 16 cells × 2 = 512
// anchors, the second 8 × 8 cells × 6 = 384, 896 in all. Cell counts round up.
SsdDecoder::SsdDecoder(int inputSize, std::span<const int> strides, int keypointCount)
    : inputSize_(inputSize), keypoints_(keypointCount) {
    for (std::size_t layer = 0; layer < strides.size();) {
        std::size_t next = layer;
        while (next < strides.size() && strides[next] == strides[layer]) {
            ++next;
        }
        const int cells = (inputSize + strides[layer] - 1) / strides[layer];
        const std::size_t perCell = 2 * (next - layer);
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                const Vec2 centre{(x + 0.5) / cells, (y + 0.5) / cells};
                // Anchors go cell by cell, row by row within a grid, all copies of a cell
                // together, and grids in stride order; decode relies on this order.
                anchors_.insert(anchors_.end(), perCell, centre);
            }
        }
        layer = next;
    }
}

std::vector<Detection> SsdDecoder::decode(std::span<const float> boxes,
                                          std::span<const float> scores, float minScore) const {
    std::vector<Detection> found;
    const std::size_t stride = valuesPerAnchor();
    // Sizes that disagree with the anchors give no detections instead of reading out of range.
    if (scores.size() != anchors_.size() || boxes.size() != anchors_.size() * stride) {
        return found;
    }
    for (std::size_t i = 0; i < anchors_.size(); ++i) {
        // Clamping keeps exp finite; a NaN logit stays NaN, fails the score test below and is
        // dropped.
        const float logit = std::clamp(scores[i], -100.0f, 100.0f);
        const float score = 1.0f / (1.0f + std::exp(-logit));
        const auto raw = boxes.subspan(i * stride, stride);
        if (!(score >= minScore) || !all_finite(raw)) {
            continue;
        }
        const Vec2 anchor = anchors_[i];
        // Offsets are relative to the anchor: raw[0] = 16 with inputSize 128 puts the centre 0.125
        // right of it.
        const double cx = raw[0] / inputSize_ + anchor.x;
        const double cy = raw[1] / inputSize_ + anchor.y;
        const double halfWidth = raw[2] / inputSize_ / 2;
        const double halfHeight = raw[3] / inputSize_ / 2;
        Detection detection{score,          cx - halfWidth,  cy - halfHeight,
                            cx + halfWidth, cy + halfHeight, {}};
        for (int k = 0; k < keypoints_; ++k) {
            detection.keypoints.push_back(
                {raw[4 + 2 * k] / inputSize_ + anchor.x, raw[5 + 2 * k] / inputSize_ + anchor.y});
        }
        found.push_back(std::move(detection));
    }
    return found;
}

// Highest score first; each pass takes the top remaining detection, averages it with every
// detection overlapping it by more than minOverlap, weighted by score, and carries the rest to the
// next pass. Scores 0.9 and 0.6 with xmin 0.10 and 0.20 merge to (0.09 + 0.12) / 1.5 = 0.14.
std::vector<Detection> weighted_nms(std::vector<Detection> detections, double minOverlap) {
    std::stable_sort(detections.begin(), detections.end(),
                     [](const Detection& a, const Detection& b) { return a.score > b.score; });
    std::vector<Detection> merged;
    std::vector<Detection> rest;
    while (!detections.empty()) {
        const Detection& top = detections.front();
        // The merged detection keeps top's score and top's keypoint count.
        Detection sum{top.score, 0, 0, 0, 0, std::vector<Vec2>(top.keypoints.size())};
        double weight = 0;
        rest.clear();
        for (const Detection& d : detections) {
            // top always joins its own group, even as a degenerate box that overlaps nothing, so
            // each pass removes at least one detection and the loop ends.
            if (&d != &top && overlap(top, d) <= minOverlap) {
                rest.push_back(d);
                continue;
            }
            weight += d.score;
            sum.xmin += d.score * d.xmin;
            sum.ymin += d.score * d.ymin;
            sum.xmax += d.score * d.xmax;
            sum.ymax += d.score * d.ymax;
            // Only the keypoints both detections have are summed.
            for (std::size_t k = 0; k < sum.keypoints.size() && k < d.keypoints.size(); ++k) {
                sum.keypoints[k].x += d.score * d.keypoints[k].x;
                sum.keypoints[k].y += d.score * d.keypoints[k].y;
            }
        }
        sum.xmin /= weight;
        sum.ymin /= weight;
        sum.xmax /= weight;
        sum.ymax /= weight;
        for (Vec2& k : sum.keypoints) {
            k.x /= weight;
            k.y /= weight;
        }
        merged.push_back(std::move(sum));
        // top refers into the old vector, which is no longer read once sum is stored.
        detections.swap(rest);
    }
    return merged;
}

}  // namespace morvi::vision
