#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "preview/preview_encoder.h"
#include "preview/preview_frame.h"

namespace morvi {
namespace {

// Smooth shading with a little sensor noise, so the JPEG encoder does camera-like work.
BgraFrame camera_like_frame(int width, int height) {
    auto pixels =
        std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t noise = 12345;
    std::uint8_t* p = pixels->data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            const double wave = 60.0 * std::sin(x / 37.0) * std::cos(y / 23.0);
            *p++ = static_cast<std::uint8_t>(255 * x / width);
            *p++ = static_cast<std::uint8_t>(255 * y / height);
            *p++ = static_cast<std::uint8_t>(128 + wave + grain);
            *p++ = 255;
        }
    }
    return BgraFrame{width, height, width * 4, std::move(pixels)};
}

// What a face and two hands put over a picture.
PreviewOverlay typical_overlay() {
    PreviewOverlay overlay;
    overlay.mode = "face";
    overlay.timestamp = 12345.678;
    for (int i = 0; i < 20; ++i)
        overlay.mouth.push_back({0.45 + i * 0.005, 0.4 + (i % 5) * 0.01});
    overlay.center = {0.5, 0.42};
    for (int chain = 0; chain < 10; ++chain) {
        std::vector<Point> run;
        for (int joint = 0; joint < 5; ++joint)
            run.push_back({0.1 + chain * 0.05, 0.1 + joint * 0.04});
        overlay.tips.push_back(run.back());
        overlay.chains.push_back(std::move(run));
    }
    for (int i = 0; i < 30; ++i)
        overlay.faceRegion.push_back(
            {0.5 + 0.2 * std::cos(i / 4.8), 0.5 + 0.25 * std::sin(i / 4.8)});
    overlay.facePoints = overlay.tips;
    return overlay;
}

// Everything the preview queue does per frame: scale, JPEG, base64 and the JSON document. It
// must stay well below the 1/24 s between encodes.
void BM_PreviewEncode(benchmark::State& state) {
    const BgraFrame frame =
        camera_like_frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const PreviewOverlay overlay = typical_overlay();
    PreviewEncoder encoder;
    for (auto _ : state) {
        const auto image = encoder.encode(frame);
        if (!image) {
            state.SkipWithError("encoding failed");
            break;
        }
        benchmark::DoNotOptimize(preview_frame_json(overlay, *image));
    }
}
BENCHMARK(BM_PreviewEncode)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
