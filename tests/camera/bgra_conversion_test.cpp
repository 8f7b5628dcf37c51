/*
 * Tests BgraConverter, which turns a camera frame, given by V4L2 fourcc, width, height, bytes per
 * source line and a byte span, into a BgraFrame of four bytes per pixel in blue, green, red, alpha
 * order. YUYV is converted row by row and honours the source stride. Motion JPEG is decoded with
 * libjpeg-turbo at the picture's own size. Input that cannot hold a picture yields an empty
 * result. expectPixel reads output pixels through row() and allows small rounding differences.
 */
#include "camera/bgra_conversion.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

namespace morvi {
namespace {

// Held as int so EXPECT_NEAR compares them with the output bytes as plain numbers.
struct Bgra {
    int b, g, r, a;
};

void expectPixel(const BgraFrame& frame, int x, int y, Bgra expected, const char* what) {
    const std::uint8_t* pixel = frame.row(y) + 4 * x;
    // ±3 absorbs rounding in the YUV and JPEG colour conversions; alpha must be exactly 255.
    constexpr int kTolerance = 3;
    EXPECT_NEAR(pixel[0], expected.b, kTolerance) << what << " blue";
    EXPECT_NEAR(pixel[1], expected.g, kTolerance) << what << " green";
    EXPECT_NEAR(pixel[2], expected.r, kTolerance) << what << " red";
    EXPECT_EQ(pixel[3], expected.a) << what << " alpha";
}

// Two rows of four pixels (two YUYV pairs each), with padding at the end of every row:
// white and black, then red and blue (BT.601, studio range).
std::vector<std::uint8_t> knownYuyv(int bytesPerLine) {
    // 0xEE fills the padding; if the converter took padding bytes for pixels, the checked colours
    // would change.
    std::vector<std::uint8_t> data(2 * bytesPerLine, 0xEE);
    // Each row is 8 bytes, two Y0 U Y1 V groups of two pixels. Row 0: Y 235 with neutral chroma
    // 128 is white and Y 16 is black. Row 1: Y 81, U 90, V 240 is red, and Y 41, U 240, V 110 is
    // blue.
    const std::uint8_t rows[2][8] = {
        {235, 128, 235, 128, 16, 128, 16, 128},
        {81, 90, 81, 240, 41, 240, 41, 110},
    };
    for (int y = 0; y < 2; ++y)
        std::copy(rows[y], rows[y] + 8, data.begin() + y * bytesPerLine);
    return data;
}

TEST(BgraConversion, YuyvBecomesBgraRowByRowHonouringTheSourceStride) {
    BgraConverter converter;
    const auto data = knownYuyv(12);
    // 12 bytes per source line are 8 bytes of pixels plus 4 of padding; the output stride is 4
    // pixels × 4 bytes = 16, with no padding.
    const auto frame = converter.convert(V4L2_PIX_FMT_YUYV, 4, 2, 12, data);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 4);
    EXPECT_EQ(frame->height, 2);
    EXPECT_EQ(frame->stride, 16);
    expectPixel(*frame, 0, 0, {255, 255, 255, 255}, "white");
    expectPixel(*frame, 1, 0, {255, 255, 255, 255}, "white");
    expectPixel(*frame, 2, 0, {0, 0, 0, 255}, "black");
    expectPixel(*frame, 0, 1, {0, 0, 255, 255}, "red");
    expectPixel(*frame, 3, 1, {255, 0, 0, 255}, "blue");
}

TEST(BgraConversion, RejectsWhatCannotBeAPicture) {
    BgraConverter converter;
    const auto data = knownYuyv(12);
    struct Case {
        const char* name;
        std::uint32_t fourcc;
        int width, height, bytesPerLine;
        std::size_t size;
    };
    // "huge size" asks for 2^20 × 2^20 pixels with 2^21 bytes per line from a 24-byte buffer;
    // "rows narrower" gives 7 bytes for 4 pixels that need 8.
    const std::vector<Case> cases = {
        {"data one byte short", V4L2_PIX_FMT_YUYV, 4, 2, 12, 12 + 7},
        {"rows narrower than the pixels", V4L2_PIX_FMT_YUYV, 4, 2, 7, data.size()},
        {"no width", V4L2_PIX_FMT_YUYV, 0, 2, 12, data.size()},
        {"negative height", V4L2_PIX_FMT_YUYV, 4, -2, 12, data.size()},
        {"huge size", V4L2_PIX_FMT_YUYV, 1 << 20, 1 << 20, 1 << 21, data.size()},
        {"unsupported format", V4L2_PIX_FMT_NV12, 4, 2, 12, data.size()},
        {"garbage as JPEG", V4L2_PIX_FMT_MJPEG, 4, 2, 0, data.size()},
        {"empty JPEG", V4L2_PIX_FMT_MJPEG, 4, 2, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(
            converter.convert(c.fourcc, c.width, c.height, c.bytesPerLine, {data.data(), c.size}))
            << c.name;
    // The last row needs only its 8 pixel bytes, not its padding, so 12 + 8 = 20 bytes suffice,
    // one more than the refused first case.
    EXPECT_TRUE(converter.convert(V4L2_PIX_FMT_YUYV, 4, 2, 12, {data.data(), 12 + 8}));
}

TEST(BgraConversion, MotionJpegIsDecodedAtItsOwnSize) {
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    std::vector<std::uint8_t> orange(4 * kWidth * kHeight);
    for (std::size_t i = 0; i < orange.size(); i += 4) {
        orange[i] = 0x20;      // blue
        orange[i + 1] = 0x80;  // green
        orange[i + 2] = 0xF0;  // red
        orange[i + 3] = 0xFF;
    }
    // A 16×8 orange BGRA picture encoded with 4:4:4 sampling at quality 95, so the decoded colour
    // stays within the tolerance.
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(encoder, orange.data(), kWidth, 4 * kWidth, kHeight, TJPF_BGRA, &jpeg,
                          &size, TJSAMP_444, 95, 0),
              0);

    BgraConverter converter;
    // The format's size is ignored in favour of the picture's own.
    const auto frame = converter.convert(V4L2_PIX_FMT_MJPEG, 640, 480, 0, {jpeg, size});
    // The compressed buffer is released before the frame is inspected.
    tjFree(jpeg);
    tjDestroy(encoder);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, kWidth);
    EXPECT_EQ(frame->height, kHeight);
    // Pixel (5, 3) lies in the interior of the picture.
    expectPixel(*frame, 5, 3, {0x20, 0x80, 0xF0, 255}, "orange");
}

}  // namespace
}  // namespace morvi
