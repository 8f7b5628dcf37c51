#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "decision/face_region.h"
#include "decision/proximity_gate.h"

namespace morvi {
namespace {

// One frame's decision: a hand moving in and out around the radius at 15 frames a second, now
// and then without a distance, so that every branch of the gate takes its share.
void BM_ProximityGateUpdate(benchmark::State& state) {
    std::vector<std::optional<double>> distances;
    for (int i = 0; i < 256; ++i) {
        if (i % 17 == 0) {
            distances.push_back(std::nullopt);
        } else {
            distances.push_back(0.3 + 0.25 * std::sin(i * 0.07));
        }
    }
    ProximityGate gate;
    double now = 1000.0;
    std::size_t i = 0;
    for (auto _ : state) {
        now += 1.0 / 15;
        benchmark::DoNotOptimize(gate.update(distances[i], now, true));
        i = (i + 1) % distances.size();
    }
}
BENCHMARK(BM_ProximityGateUpdate);

// One frame in face mode: the region from 17 contour and 5 + 5 brow points, then the distance of
// 20 hand points.
void BM_FaceRegionMakeAndDistance(benchmark::State& state) {
    std::vector<Point> contour;
    for (int i = 0; i < 17; ++i) {
        const double angle = std::numbers::pi * (1.0 + i / 16.0);
        contour.push_back({0.5 + 0.15 * std::cos(angle), 0.55 + 0.2 * std::sin(angle)});
    }
    const std::vector<Point> leftBrow = {
        {0.38, 0.60}, {0.40, 0.61}, {0.42, 0.615}, {0.44, 0.61}, {0.46, 0.605}};
    const std::vector<Point> rightBrow = {
        {0.54, 0.605}, {0.56, 0.61}, {0.58, 0.615}, {0.60, 0.61}, {0.62, 0.60}};
    const Rect box{0.35, 0.3, 0.3, 0.4};
    std::vector<Point> hand;
    for (int i = 0; i < 20; ++i) {
        hand.push_back({0.55 + 0.01 * (i % 5), 0.25 + 0.03 * (i / 5)});
    }
    for (auto _ : state) {
        auto region = FaceRegion::make(contour, leftBrow, rightBrow, box, 0.5625, 0.1);
        for (const Point& p : hand)
            benchmark::DoNotOptimize(region->distance(p));
    }
}
BENCHMARK(BM_FaceRegionMakeAndDistance);

}  // namespace
}  // namespace morvi
