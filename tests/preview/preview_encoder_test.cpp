/*
 * Tests check that the preview encoder shrinks BGRA frames to at most 640 pixels wide, keeping the
 * aspect ratio. They check that it outputs base64 JPEG and refuses frames whose buffer does not
 * match their declared size. Each encode test builds a two-tone frame, encodes it, then decodes
 * the base64 back to pixels and samples one point in each half. That checks both channel order and
 * which way up the picture is. One encoder is reused over frames of different sizes, so a size
 * change between calls must still encode correctly.
 */
#include "preview/preview_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "preview_test_support.h"

namespace morvi {

// Lets gtest print a PixelSize as "W x H" in failed EXPECT_EQ messages instead of raw bytes.
void PrintTo(const PixelSize& size, std::ostream* os) {
    *os << size.width << " x " << size.height;
}

namespace {

// Values are B, G, R, A; the two colours differ by at least 20 in every colour channel, so a
// swapped or shifted channel order lands far outside the tolerance of 6.
constexpr Bgra kOrange{30, 140, 240, 255};
constexpr Bgra kTeal{170, 120, 20, 255};

// JPEG is lossy; flat areas come back within a few steps.
void expect_near(const Bgra& actual, const Bgra& expected) {
    // Only the three colour channels are compared; alpha is ignored.
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(actual[c] - expected[c]), 6) << "channel " << c;
}

TEST(PreviewSize, ScalesDownToAtMost640WideAndNeverUp) {
    struct Case {
        PixelSize frame;
        PixelSize picture;
    };
    // 1920x1080 scales by 640/1920 = 1/3 to 640x360; 640x480 and 320x240 are kept as they are;
    // 4000x1 keeps a height of 1 instead of rounding 4000:1 down to zero rows.
    const Case cases[] = {
        {{1920, 1080}, {640, 360}}, {{1280, 720}, {640, 360}}, {{640, 480}, {640, 480}},
        {{320, 240}, {320, 240}},   {{4000, 1}, {640, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview_size(c.frame.width, c.frame.height), c.picture);
}

TEST(PreviewEncoder, FullHdFrameRoundTripsAs640x360Jpeg) {
    PreviewEncoder encoder;
    // Top half orange, bottom half teal; after scaling the boundary lies at row 180.
    const auto image = encoder.encode(two_tone_frame(1920, 1080, kOrange, kTeal));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 360);

    const auto picture = decode_preview_image(image->base64);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 360);
    // Colours and orientation survive: top row first, B, G, R in order.
    expect_near(picture->pixel(320, 40), kOrange);
    // Row 320 of 360 is well inside the bottom half, away from the JPEG blur at the boundary.
    expect_near(picture->pixel(320, 320), kTeal);
}

TEST(PreviewEncoder, SmallFrameIsEncodedAsItIsHonouringItsStride) {
    PreviewEncoder encoder;
    // Rows are 320 * 4 + 64 = 1344 bytes apart, with 64 bytes of 0xEE padding each; reading rows
    // 1280 bytes apart instead would drag padding into the picture and misplace the colour
    // boundary.
    const auto image = encoder.encode(two_tone_frame(320, 240, kTeal, kOrange, 320 * 4 + 64));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 240);

    const auto picture = decode_preview_image(image->base64);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 240);
    // Column 300 is near the right edge, the part of each row closest to the padding.
    expect_near(picture->pixel(300, 20), kTeal);
    expect_near(picture->pixel(300, 220), kOrange);
}

TEST(PreviewEncoder, KeepsWorkingAcrossFramesOfChangingSize) {
    PreviewEncoder encoder;
    // Sizes go up and then down, so the encoder sees both a larger and a smaller frame after its
    // first one.
    for (const auto& [width, height] : {std::pair{1280, 720}, {1920, 1080}, {800, 600}}) {
        const auto image = encoder.encode(two_tone_frame(width, height, kOrange, kTeal));
        ASSERT_TRUE(image);
        const auto picture = decode_preview_image(image->base64);
        ASSERT_TRUE(picture);
        EXPECT_EQ((PixelSize{picture->width, picture->height}), preview_size(width, height));
        // Ten rows above the bottom always lies in the teal half, whatever the scaled height.
        expect_near(picture->pixel(10, picture->height - 10), kTeal);
    }
}

TEST(PreviewEncoder, RejectsFramesWhosePixelsDoNotMatchTheirSize) {
    // 64x32 with tight rows: stride 256 bytes and a buffer of 8192 bytes.
    const BgraFrame good = two_tone_frame(64, 32, kOrange, kTeal);
    auto shortPixels = std::make_shared<std::vector<std::uint8_t>>(*good.pixels);
    shortPixels->resize(shortPixels->size() - 1);

    struct Case {
        const char* name;
        BgraFrame frame;
    };
    // Each case breaks one requirement: pixels present, positive width and height, stride of at
    // least width * 4 (252 is one pixel short), non-negative stride, and at least stride * height
    // bytes. The 1280x720 case needs scaling, so the size check is also exercised on that path.
    const Case cases[] = {
        {"no pixels", BgraFrame{64, 32, 256, nullptr}},
        {"zero width", BgraFrame{0, 32, 256, good.pixels}},
        {"negative height", BgraFrame{64, -32, 256, good.pixels}},
        {"stride shorter than a row", BgraFrame{64, 32, 252, good.pixels}},
        {"negative stride", BgraFrame{64, 32, -256, good.pixels}},
        {"one byte missing", BgraFrame{64, 32, 256, shortPixels}},
        {"scaled frame one byte short",
         BgraFrame{1280, 720, 1280 * 4,
                   std::make_shared<std::vector<std::uint8_t>>(1280 * 4 * 720 - 1)}},
    };
    PreviewEncoder encoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(encoder.encode(c.frame));
    }
}

}  // namespace
}  // namespace morvi
