// The crop sampler against a plain reference: bilinear sampling in double precision.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "vision/model_input.h"

namespace morvi::vision {
namespace {

constexpr int kSize = 64;

// A frame with steep but smooth waves in every channel (up to 25 levels a pixel), so that a
// sample misplaced by a fraction of a pixel shows, while the sampler's fixed-point positions
// (1/32 pixel) cost less than half a level.
BgraFrame pattern_frame(int width, int height, int stride) {
    auto pixels =
        std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->data() + static_cast<std::size_t>(y) * stride + 4 * x;
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(y * 0.25));
            p[1] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.2) * std::cos(y * 0.15));
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y) * 0.15));
            p[3] = 255;
        }
    }
    return {width, height, stride, pixels};
}

// Planar R, G, B values 0–1 of the frame under `rect`: each input pixel's centre mapped into the
// frame, sampled bilinearly between the four nearest pixel centres, edges repeated.
std::vector<float> reference_crop(const BgraFrame& frame, const RotatedRect& rect, int size) {
    const std::size_t plane = static_cast<std::size_t>(size) * size;
    std::vector<float> tensor(3 * plane);
    const auto at = [&](int x, int y, int channel) {
        x = std::clamp(x, 0, frame.width - 1);
        y = std::clamp(y, 0, frame.height - 1);
        return static_cast<double>(frame.row(y)[4 * x + channel]);
    };
    for (int v = 0; v < size; ++v) {
        for (int u = 0; u < size; ++u) {
            const Vec2 p = rect_point(rect, (u + 0.5) / size, (v + 0.5) / size);
            const double x = std::clamp(p.x - 0.5, 0.0, frame.width - 1.0);
            const double y = std::clamp(p.y - 0.5, 0.0, frame.height - 1.0);
            const int x0 = static_cast<int>(x);
            const int y0 = static_cast<int>(y);
            const double fx = x - x0;
            const double fy = y - y0;
            for (int c = 0; c < 3; ++c) {
                const double value = (1 - fx) * (1 - fy) * at(x0, y0, 2 - c) +
                                     fx * (1 - fy) * at(x0 + 1, y0, 2 - c) +
                                     (1 - fx) * fy * at(x0, y0 + 1, 2 - c) +
                                     fx * fy * at(x0 + 1, y0 + 1, 2 - c);
                tensor[c * plane + static_cast<std::size_t>(v) * size + u] =
                    static_cast<float>(value / 255);
            }
        }
    }
    return tensor;
}

struct CropCase {
    const char* name;
    RotatedRect rect;
    int stride;  // bytes a row of the 160 × 120 frame
};

class FillCrop : public testing::TestWithParam<CropCase> {};

TEST_P(FillCrop, MatchesBilinearSamplingWithinTwoLevels) {
    const BgraFrame frame = pattern_frame(160, 120, GetParam().stride);
    std::vector<float> tensor(3 * kSize * kSize, -1.0f);
    InputScratch scratch;
    fill_crop(frame, GetParam().rect, kSize, tensor, scratch);
    const std::vector<float> expected = reference_crop(frame, GetParam().rect, kSize);
    double worst = 0;
    for (std::size_t i = 0; i < tensor.size(); ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(tensor[i] - expected[i])));
    }
    // The sampler rounds to whole levels and places samples in fixed point.
    EXPECT_LE(worst, 2.0 / 255);
}

INSTANTIATE_TEST_SUITE_P(
    Rects, FillCrop,
    testing::Values(CropCase{"inside_upright", {{80, 60}, 50, 50, 0.0}, 640},
                    CropCase{"turned", {{70, 55}, 60, 60, 0.7}, 640},
                    CropCase{"turned_back_and_enlarged", {{90, 60}, 30, 30, -2.4}, 640},
                    CropCase{"shrunk", {{80, 60}, 150, 150, 0.2}, 640},
                    CropCase{"over_the_edges", {{10, 110}, 80, 80, 0.4}, 640},
                    CropCase{"beyond_the_frame", {{400, -200}, 40, 40, 1.0}, 640},
                    CropCase{"padded_rows", {{75, 65}, 70, 70, -0.3}, 652},
                    CropCase{"odd_row_padding", {{75, 65}, 70, 70, 0.3}, 643}),
    [](const auto& info) { return std::string(info.param.name); });

// Inputs whose rows end in a partial group of pixels, and frames a single pixel wide or high,
// where the sampler's edge handling decides every value.
TEST(FillCrop, OddInputSizesAndTinyFramesMatchBilinearSampling) {
    const struct {
        int width, height, size;
        RotatedRect rect;
    } cases[] = {
        {160, 120, 37, {{70, 55}, 60, 60, 0.7}},  {160, 120, 1, {{70, 55}, 60, 60, 0.7}},
        {160, 120, 13, {{150, 5}, 40, 40, -1.1}}, {1, 90, 16, {{0.5, 40}, 20, 20, 0.3}},
        {90, 1, 16, {{40, 0.5}, 20, 20, 0.3}},
    };
    for (const auto& c : cases) {
        const BgraFrame frame = pattern_frame(c.width, c.height, 4 * c.width);
        std::vector<float> tensor(3 * c.size * c.size, -1.0f);
        InputScratch scratch;
        fill_crop(frame, c.rect, c.size, tensor, scratch);
        const std::vector<float> expected = reference_crop(frame, c.rect, c.size);
        for (std::size_t i = 0; i < tensor.size(); ++i) {
            ASSERT_NEAR(tensor[i], expected[i], 2.0 / 255)
                << c.width << " x " << c.height << " into " << c.size << ", value " << i;
        }
    }
}

TEST(FillCrop, AnUnusableRectLeavesTheInputBlack) {
    const BgraFrame frame = pattern_frame(160, 120, 640);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const RotatedRect& rect :
         {RotatedRect{{kNaN, 60}, 50, 50, 0.0}, RotatedRect{{80, 60}, kInf, 50, 0.0},
          RotatedRect{{80, 60}, 50, 50, kNaN}, RotatedRect{{1e300, 60}, 50, 50, 0.0}}) {
        std::vector<float> tensor(3 * kSize * kSize, -1.0f);
        InputScratch scratch;
        fill_crop(frame, rect, kSize, tensor, scratch);
        for (const float value : tensor) {
            ASSERT_EQ(value, 0.0f);
        }
    }
}

}  // namespace
}  // namespace morvi::vision
