/*
 * Tests the two cue picture filters, blur_cue_picture and saturate_cue_picture, on cairo image
 * surfaces. Picture owns an RGB24 surface and reads and writes its pixels directly. scatter fills
 * a picture with repeatable detail. The blur tests compare edge and dot profiles with the normal
 * distribution, check that plain colours are unchanged, that the mean is kept and that radii are
 * limited. The saturation tests check the mix toward each colour's luma grey and the limits on the
 * amount. The shared tests cover premultiplied alpha, padded rows, and surfaces the filters must
 * pass over.
 */
#include "cue/cue_picture_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace morvi {
namespace {

// Channels are held as plain ints from 0 to 255. The defaulted == lets whole vectors of pixels be
// compared in a single EXPECT_EQ.
struct Rgb {
    int red;
    int green;
    int blue;

    bool operator==(const Rgb&) const = default;
};

// Red goes in bits 16–23, green in 8–15 and blue in 0–7, with the unused top byte set; for example
// {190, 174, 214} packs to 0xffbeaed6.
std::uint32_t packed(Rgb colour) {
    return 0xff000000u |
           static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue);
}

// A small RGB24 picture, the pixels read and written as the screen's colours.
class Picture {
  public:
    // Every pixel is written through set, so the new surface starts as one known colour (black
    // unless another fill is given).
    Picture(int width, int height, Rgb fill = {0, 0, 0})
        : surface_{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)} {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                set(x, y, fill);
            }
        }
    }
    // Over pixels the test owns, `stride` bytes a row.
    Picture(std::vector<std::uint8_t>& bytes, int width, int height, int stride)
        : surface_{cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_RGB24, width,
                                                       height, stride)} {}
    // Picture owns its surface and destroys it. Copying is deleted so that two Pictures can never
    // destroy the same surface.
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_surface_t* surface() const { return surface_; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }

    void set(int x, int y, Rgb colour) { *pixel(x, y) = packed(colour); }
    // Undoes packed: each channel is shifted down and masked to one byte, and the top byte is
    // ignored.
    Rgb at(int x, int y) const {
        const std::uint32_t value = *pixel(x, y);
        return {static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
                static_cast<int>(value & 0xff)};
    }
    // Collects pixels row by row, x inside y, so two pictures of the same size compare position by
    // position.
    std::vector<Rgb> pixels() const {
        std::vector<Rgb> all;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                all.push_back(at(x, y));
            }
        }
        return all;
    }

  private:
    // The row start comes from the surface's stride rather than width * 4, because rows may be
    // padded, as in the padded-row test. The offset is multiplied in ptrdiff_t.
    std::uint32_t* pixel(int x, int y) const {
        unsigned char* row =
            cairo_image_surface_get_data(surface_) +
            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<std::uint32_t*>(row) + x;
    }

    cairo_surface_t* surface_;
};

// A picture with detail everywhere, the same at every call.
void scatter(Picture& picture, unsigned seed = 7) {
    // A fixed seed gives the same sequence on every call, so pictures scattered in separate calls
    // are identical. The braced initializer draws red, green and blue in that order.
    std::minstd_rand random{seed};
    std::uniform_int_distribution<int> level{0, 255};
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.set(x, y, {level(random), level(random), level(random)});
        }
    }
}

// Cumulative distribution of the standard normal, computed through erfc; normal_cdf(0) is 0.5.
double normal_cdf(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Blurring a single colour must return exactly that colour, even at 1×1 or with a radius far wider
// than the picture. Pixels near the border must therefore not pull in black or any other value.
TEST(BlurCuePicture, PlainPicturesStayAsTheyAre) {
    for (const Rgb colour : {Rgb{255, 255, 255}, Rgb{0, 0, 0}, Rgb{128, 128, 128},
                             Rgb{190, 174, 214}, Rgb{1, 254, 77}}) {
        for (const double radius : {0.5, 1.4, 2.7, 4.4, 10.0, 64.0}) {
            for (const auto [width, height] : {std::array{1, 1}, {3, 2}, {1, 9}, {64, 48}}) {
                Picture picture{width, height, colour};
                blur_cue_picture(picture.surface(), radius);
                const std::vector<Rgb> pixels = picture.pixels();
                EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(),
                                        [&](Rgb pixel) { return pixel == colour; }))
                    << colour.red << "," << colour.green << "," << colour.blue << " radius "
                    << radius << " on " << width << "x" << height;
            }
        }
    }
}

// A step from black to white, across the rows or down the columns, becomes the Gaussian's
// cumulative distribution: the radius is the standard deviation in pixels, as in CSS's blur().
TEST(BlurCuePicture, AnEdgeSpreadsAsTheGaussianOfThatStandardDeviation) {
    constexpr int kSize = 160;
    constexpr int kEdge = 80;  // the first white pixel
    // Three boxes of whole pixels stand for the Gaussian; their profile stays within 3 % of the
    // step. A radius taken a fifth too small or too large misses by over 5 %.
    constexpr double kTolerance = 0.03 * 255;
    // When across is true the picture is 160 wide and 8 high, with white from column 80 on;
    // otherwise it is transposed. Row or column 4 is the one sampled.
    for (const bool across : {true, false}) {
        for (const double radius : {1.4, 2.7, 4.4, 10.0}) {
            Picture picture{across ? kSize : 8, across ? 8 : kSize};
            for (int i = kEdge; i < kSize; ++i) {
                for (int j = 0; j < 8; ++j) {
                    picture.set(across ? i : j, across ? j : i, {255, 255, 255});
                }
            }
            blur_cue_picture(picture.surface(), radius);
            for (int i = 0; i < kSize; ++i) {
                // A pixel's centre lies 0.5 past its index. For example, with radius 2, pixel 80
                // expects 255 × normal_cdf(0.25) ≈ 152.7 and pixel 79 expects ≈ 102.3.
                const double expected = 255 * normal_cdf((i - kEdge + 0.5) / radius);
                const Rgb pixel = picture.at(across ? i : 4, across ? 4 : i);
                ASSERT_NEAR(pixel.green, expected, kTolerance)
                    << "radius " << radius << " at " << i << (across ? " across" : " down");
                // The picture is grey, so the blur must not move any channel away from the others.
                EXPECT_TRUE(pixel.red == pixel.green && pixel.blue == pixel.green);
            }
        }
    }
}

// The Gaussian is separable, so a pixel's share of the dot is the product of the two one-axis
// shares, each the normal mass over that pixel's width. At radius 1.4 the centre share is about
// 0.279 per axis, so the centre expects 255 × 0.279² ≈ 19.8, within 3 levels.
TEST(BlurCuePicture, ADotSpreadsAsTheGaussianOfThatStandardDeviation) {
    constexpr int kSize = 41;
    constexpr int kMiddle = kSize / 2;
    for (const double radius : {1.4, 2.7}) {
        Picture picture{kSize, kSize};
        picture.set(kMiddle, kMiddle, {255, 255, 255});
        blur_cue_picture(picture.surface(), radius);
        const auto share = [&](int offset) {
            return normal_cdf((offset + 0.5) / radius) - normal_cdf((offset - 0.5) / radius);
        };
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double expected = 255 * share(x - kMiddle) * share(y - kMiddle);
                ASSERT_NEAR(picture.at(x, y).red, expected, 3.0)
                    << "radius " << radius << " at " << x << "," << y;
            }
        }
    }
}

// The blur only moves light around, so the mean must stay within a quarter of a level while the
// spread falls below 60 % of its starting value.
TEST(BlurCuePicture, KeepsThePicturesMeanAndSoftensItsDetail) {
    // Detail in the middle, a plain grey around it wider than the largest spread.
    constexpr int kSize = 96;
    Picture detail{32, 32};
    scatter(detail);
    for (const double radius : {1.4, 4.4, 10.0}) {
        Picture picture{kSize, kSize, {128, 128, 128}};
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                picture.set(32 + x, 32 + y, detail.at(x, y));
            }
        }
        // Works on the green channel only: the population standard deviation is taken from the sum
        // and sum of squares over all 96 × 96 pixels.
        const auto mean_and_spread = [&] {
            double sum = 0;
            double squares = 0;
            for (const Rgb pixel : picture.pixels()) {
                sum += pixel.green;
                squares += pixel.green * pixel.green;
            }
            const double mean = sum / (kSize * kSize);
            return std::array{mean, std::sqrt(squares / (kSize * kSize) - mean * mean)};
        };
        const auto [mean, spread] = mean_and_spread();
        blur_cue_picture(picture.surface(), radius);
        const auto [blurred_mean, blurred_spread] = mean_and_spread();
        EXPECT_NEAR(blurred_mean, mean, 0.25) << radius;
        EXPECT_LT(blurred_spread, spread * 0.6) << radius;
    }
}

// One white corner on black. With a radius this wide, the light must reach every pixel, leaving no
// pixel at 0 or 255 and at most 12 levels between the lightest and darkest.
TEST(BlurCuePicture, ARadiusWiderThanThePictureLeavesItNearlyPlain) {
    for (const auto [width, height] : {std::array{2, 1}, {1, 2}, {5, 3}, {9, 4}}) {
        for (const double radius : {10.0, 64.0}) {
            Picture picture{width, height};
            picture.set(0, 0, {255, 255, 255});
            blur_cue_picture(picture.surface(), radius);
            const std::vector<Rgb> pixels = picture.pixels();
            const auto [darkest, lightest] = std::minmax_element(
                pixels.begin(), pixels.end(), [](Rgb a, Rgb b) { return a.red < b.red; });
            EXPECT_LE(lightest->red - darkest->red, 12) << width << "x" << height << " " << radius;
            EXPECT_LT(lightest->red, 255);
            EXPECT_GT(darkest->red, 0);
        }
    }
}

// The pixels after a blur (or a saturation) with each argument, beside those after another.
std::vector<Rgb> blurred(double radius) {
    Picture picture{24, 16};
    scatter(picture);
    blur_cue_picture(picture.surface(), radius);
    return picture.pixels();
}

std::vector<Rgb> saturated(double amount) {
    Picture picture{24, 16};
    scatter(picture);
    saturate_cue_picture(picture.surface(), amount);
    return picture.pixels();
}

// A radius of NaN, a negative radius, or one below 0.49 or under must leave the picture exactly as
// radius 0 does. Infinite radii, 1e300 and radii above 64 must match radius 64 exactly. The
// ASSERT_NE makes sure the two references can actually tell these cases apart.
TEST(BlurCuePicture, OutOfRangeRadiiAreLimited) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::vector<Rgb> untouched = blurred(0.0);
    const std::vector<Rgb> widest = blurred(64.0);
    ASSERT_NE(untouched, widest);
    struct Case {
        double radius;
        const std::vector<Rgb>& same_as;
    };
    for (const Case& c :
         {Case{std::numeric_limits<double>::quiet_NaN(), untouched}, Case{-kInfinity, untouched},
          Case{-3.0, untouched}, Case{0.49, untouched}, Case{kInfinity, widest},
          Case{1e300, widest}, Case{64.5, widest}, Case{1000.0, widest}}) {
        EXPECT_EQ(blurred(c.radius), c.same_as) << c.radius;
    }
}

// Rec. 601 luma weights, rounded to the nearest level; for example {200, 100, 50} gives 59.8 +
// 58.7 + 5.7 = 124.2, so 124.
Rgb grey_of(Rgb colour) {
    const int luma = static_cast<int>(
        std::lround(0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue));
    return {luma, luma, luma};
}

// An amount of 1 keeps each colour, and an amount of 0 leaves only its grey. In between, each
// channel lies amount of the way from the grey back to the colour; for example red 200 with grey
// 124 at 0.5 expects 162.
TEST(SaturateCuePicture, MovesEachColourTowardItsGreyByTheAmount) {
    const std::array colours{Rgb{200, 100, 50},  Rgb{10, 220, 130}, Rgb{255, 0, 0},
                             Rgb{0, 0, 255},     Rgb{0, 255, 0},    Rgb{143, 122, 174},
                             Rgb{255, 255, 255}, Rgb{0, 0, 0},      Rgb{77, 77, 77}};
    for (const double amount : {1.0, 0.76, 0.56, 0.5, 0.34, 0.0}) {
        Picture picture{static_cast<int>(colours.size()), 1};
        for (int x = 0; x < static_cast<int>(colours.size()); ++x) {
            picture.set(x, 0, colours[x]);
        }
        saturate_cue_picture(picture.surface(), amount);
        for (int x = 0; x < static_cast<int>(colours.size()); ++x) {
            const Rgb colour = colours[x];
            const Rgb grey = grey_of(colour);
            const Rgb got = picture.at(x, 0);
            // White, black and {77, 77, 77} are their own grey, so every amount must return them
            // exactly, as must amount 1 for every colour.
            if (amount == 1.0 || colour == grey) {
                EXPECT_EQ(got, colour) << amount;
                continue;
            }
            // At amount 0 the channels must be exactly equal, though they may sit up to 4 levels
            // from the rounded luma.
            if (amount == 0.0) {
                EXPECT_TRUE(got.red == got.green && got.green == got.blue) << x;
            }
            // libyuv's matrix holds 64ths and rounds down: within a 64th of the range of the
            // exact mix.
            const auto mix = [&](int from, int to) { return to + amount * (from - to); };
            EXPECT_NEAR(got.red, mix(colour.red, grey.red), 4.0) << amount << " colour " << x;
            EXPECT_NEAR(got.green, mix(colour.green, grey.green), 4.0) << amount << " colour " << x;
            EXPECT_NEAR(got.blue, mix(colour.blue, grey.blue), 4.0) << amount << " colour " << x;
        }
    }
}

// Amounts of NaN or above 1, up to infinity, must act as 1 and leave the picture unchanged. Any
// negative amount must act as 0, giving full grey.
TEST(SaturateCuePicture, OutOfRangeAmountsAreLimited) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::vector<Rgb> untouched = saturated(1.0);
    const std::vector<Rgb> grey = saturated(0.0);
    ASSERT_NE(untouched, grey);
    struct Case {
        double amount;
        const std::vector<Rgb>& same_as;
    };
    for (const Case& c : {Case{std::numeric_limits<double>::quiet_NaN(), untouched},
                          Case{kInfinity, untouched}, Case{1.5, untouched}, Case{1e300, untouched},
                          Case{-kInfinity, grey}, Case{-0.5, grey}, Case{-1e300, grey}}) {
        EXPECT_EQ(saturated(c.amount), c.same_as) << c.amount;
    }
}

// Each channel of 0x80604070 is at most its alpha of 0x80, as premultiplication requires. Column 0
// lies about seven radii from the edge, so its alpha must stay 0x80. The clear half must stay
// exactly 0. At column 20 the alpha must be partly blurred, and no channel may exceed it.
TEST(CuePictureFilters, KeepThePicturesAlphaWhereItHasOne) {
    // Premultiplied: half-transparent lavender on the left, clear on the right.
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> picture{
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 6), cairo_surface_destroy};
    const auto pixel = [&](int x, int y) {
        return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(picture.get()) +
                                                y * cairo_image_surface_get_stride(picture.get())) +
               x;
    };
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 40; ++x) {
            *pixel(x, y) = x < 20 ? 0x80604070u : 0u;
        }
    }
    // The pixels were written outside cairo, so the surface is marked dirty first; it is flushed
    // before the results are read back.
    cairo_surface_mark_dirty(picture.get());
    blur_cue_picture(picture.get(), 2.7);
    saturate_cue_picture(picture.get(), 0.5);
    cairo_surface_flush(picture.get());
    EXPECT_EQ(*pixel(0, 3) >> 24, 0x80u);
    EXPECT_EQ(*pixel(39, 3), 0u);
    const std::uint32_t edge = *pixel(20, 3);
    EXPECT_GT(edge >> 24, 0x10u);
    EXPECT_LT(edge >> 24, 0x70u);
    for (int shift : {0, 8, 16}) {
        EXPECT_LE(edge >> shift & 0xff, edge >> 24) << "not premultiplied";
    }
}

// The padded copy has a 48-byte stride: 28 bytes of pixels and 20 guard bytes per row. The filters
// must give the same pixels as on cairo's own stride and must write only the first width × 4 bytes
// of each row.
TEST(CuePictureFilters, LeaveTheBytesBeyondEachRowAlone) {
    constexpr int kWidth = 7;
    constexpr int kHeight = 5;
    constexpr int kStride = kWidth * 4 + 20;
    constexpr std::uint8_t kGuard = 0xab;
    Picture tight{kWidth, kHeight};
    scatter(tight);
    // The vector is declared before padded, so it is destroyed after the surface that points into
    // it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kStride) * kHeight, kGuard);
    Picture padded{bytes, kWidth, kHeight, kStride};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            padded.set(x, y, tight.at(x, y));
        }
    }
    for (Picture* picture : {&tight, &padded}) {
        blur_cue_picture(picture->surface(), 2.7);
        saturate_cue_picture(picture->surface(), 0.34);
    }
    EXPECT_EQ(padded.pixels(), tight.pixels());
    for (int y = 0; y < kHeight; ++y) {
        for (int i = kWidth * 4; i < kStride; ++i) {
            ASSERT_EQ(bytes[static_cast<std::size_t>(y) * kStride + i], kGuard) << y << " " << i;
        }
    }
}

// A null surface, an A8 mask and a surface created with width −1 must all be passed over. Only the
// mask's bytes are checked; for the other two calls, the test checks only that they return.
TEST(CuePictureFilters, PassOverWhatIsNoPictureOfTheScreen) {
    blur_cue_picture(nullptr, 4.4);
    saturate_cue_picture(nullptr, 0.5);
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask{
        cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8), cairo_surface_destroy};
    std::memset(cairo_image_surface_get_data(mask.get()), 0x40, 8 * 8);
    // Byte 0 differs from its neighbour at 0x40, so any blur or saturation of the mask would
    // change one of the two checked bytes.
    cairo_image_surface_get_data(mask.get())[0] = 0xff;
    cairo_surface_mark_dirty(mask.get());
    blur_cue_picture(mask.get(), 4.4);
    saturate_cue_picture(mask.get(), 0.0);
    EXPECT_EQ(cairo_image_surface_get_data(mask.get())[0], 0xff);
    EXPECT_EQ(cairo_image_surface_get_data(mask.get())[1], 0x40);
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> failed{
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, -1, 4), cairo_surface_destroy};
    blur_cue_picture(failed.get(), 4.4);
    saturate_cue_picture(failed.get(), 0.0);
}

}  // namespace
}  // namespace morvi
