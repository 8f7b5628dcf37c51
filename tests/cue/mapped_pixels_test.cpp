#include "cue/mapped_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "support/left_out_of_core_dumps.h"

namespace morvi {
namespace {

// A mapped image behaves as cairo's own: the size asked for, cleared, drawable, and (under the
// address sanitizer) its pages let go once the last reference has gone.
TEST(MappedImage, IsAClearedImageOfTheSizeAskedForThatCairoDrawsInto) {
    for (const auto& [format, width, height] :
         {std::tuple{CAIRO_FORMAT_RGB24, 2560, 1440}, std::tuple{CAIRO_FORMAT_ARGB32, 1, 1},
          std::tuple{CAIRO_FORMAT_ARGB32, 3, 7}}) {
        CueImage image = make_mapped_image(format, width, height);
        ASSERT_TRUE(image) << width << " x " << height;
        EXPECT_EQ(cairo_image_surface_get_format(image.get()), format);
        EXPECT_EQ(cairo_image_surface_get_width(image.get()), width);
        EXPECT_EQ(cairo_image_surface_get_height(image.get()), height);
        const int stride = cairo_image_surface_get_stride(image.get());
        const unsigned char* data = cairo_image_surface_get_data(image.get());
        EXPECT_TRUE(
            std::all_of(data, data + stride * height, [](unsigned char b) { return b == 0; }));

        cairo_t* cr = cairo_create(image.get());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image.get());
        EXPECT_EQ(data[stride * (height - 1)], 255);
        // A second reference keeps the pixels while the first goes.
        CueImage kept = std::exchange(image, nullptr);
        EXPECT_EQ(cairo_image_surface_get_data(kept.get())[0], 255);
    }
}

TEST(MappedImage, NoImageForAnEmptyOrImpossibleSize) {
    for (const auto& [width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 10},
                                        std::pair{10, -5}, std::pair{1 << 30, 1 << 30}}) {
        EXPECT_FALSE(make_mapped_image(CAIRO_FORMAT_ARGB32, width, height))
            << width << " x " << height;
    }
    EXPECT_FALSE(map_bytes(0));
}

// They hold pictures of the screen (and the planes a filter splits one into), which a core dump
// must not carry away.
TEST(MappedPixels, AreLeftOutOfCoreDumps) {
    const CueImage image = make_mapped_image(CAIRO_FORMAT_RGB24, 1920, 1080);
    ASSERT_TRUE(image);
    EXPECT_TRUE(left_out_of_core_dumps(
        cairo_image_surface_get_data(image.get()),
        static_cast<std::size_t>(cairo_image_surface_get_stride(image.get())) * 1080));
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{3 << 20}}) {
        const MappedBytes bytes = map_bytes(size);
        ASSERT_TRUE(bytes) << size;
        EXPECT_TRUE(left_out_of_core_dumps(bytes.get(), size)) << size;
    }
    // What the check sees: a buffer from the heap is dumped.
    const std::vector<std::uint8_t> heap(3 << 20);
    EXPECT_FALSE(left_out_of_core_dumps(heap.data(), heap.size()));
}

}  // namespace
}  // namespace morvi
