/*
 * Tests filter_cue_picture and compose_cue_backdrop on solid cairo pictures, reading single pixels
 * back to check colour, opacity and that the source is left unchanged. The expected soft-focus
 * numbers blend the picture under a 0.09 veil of 250, with a 0.26 shade of 28 laid beneath the
 * veil toward the corners.
 */
#include "cue/cue_backdrop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace morvi {
namespace {

// Channels as read straight from cairo's memory, which are premultiplied in ARGB32 and so equal
// the plain colour only where alpha is 255.
struct Rgba {
    int red;
    int green;
    int blue;
    int alpha;
};

CueImage solid_picture(int width, int height, int red, int green, int blue) {
    // RGB24 has no alpha channel, so the picture is opaque; cairo_surface_destroy is the deleter
    // that frees the surface with the CueImage.
    CueImage picture{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                     cairo_surface_destroy};
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, red / 255.0, green / 255.0, blue / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushes so that the painted pixels are in the surface's memory before pixel reads it
    // directly.
    cairo_surface_flush(picture.get());
    return picture;
}

Rgba pixel(cairo_surface_t* image, int x, int y) {
    std::uint32_t argb;
    // Cairo stores each pixel as one native-endian 32-bit word with alpha in the top byte, so the
    // word is read whole and split by shifts, not by byte position.
    std::memcpy(
        &argb,
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image) + x * 4,
        sizeof argb);
    return {static_cast<int>(argb >> 16 & 0xff), static_cast<int>(argb >> 8 & 0xff),
            static_cast<int>(argb & 0xff), static_cast<int>(argb >> 24)};
}

TEST(FilterCuePicture, FiltersAnOpaqueCopyAndLeavesThePictureAlone) {
    const CueImage picture = solid_picture(40, 30, 200, 40, 40);
    const CueImage drained =
        filter_cue_picture(picture.get(), {CuePictureFilter::Kind::saturate, 0.0});
    ASSERT_TRUE(drained);
    // The result is ARGB32 although the source is RGB24.
    EXPECT_EQ(cairo_image_surface_get_format(drained.get()), CAIRO_FORMAT_ARGB32);
    const Rgba grey = pixel(drained.get(), 20, 15);
    EXPECT_EQ(grey.alpha, 255);
    EXPECT_LE(std::abs(grey.red - grey.green), 2);
    // The source at the same point still holds its red, so the filter worked on a copy.
    const Rgba untouched = pixel(picture.get(), 20, 15);
    EXPECT_EQ(untouched.red, 200);
    EXPECT_EQ(untouched.green, 40);

    const CueImage blurred = filter_cue_picture(picture.get(), {CuePictureFilter::Kind::blur, 3});
    ASSERT_TRUE(blurred);
    const Rgba middle = pixel(blurred.get(), 20, 15);  // a blur leaves a plain colour as it is
    EXPECT_NEAR(middle.red, 200, 1);
    EXPECT_NEAR(middle.green, 40, 1);
    EXPECT_EQ(middle.alpha, 255);
    // A null picture gives an empty CueImage.
    EXPECT_FALSE(filter_cue_picture(nullptr, {CuePictureFilter::Kind::blur, 3}));
}

// Soft focus at strength 2 over a plain picture: the veil over the middle, the shade and the veil
// in the corners, every pixel opaque; on a HiDPI monitor at the picture's own size.
TEST(ComposeCueBackdrop, LaysTheLayersOverThePictureOpaquely) {
    // Scale 2 is the HiDPI case; the backdrop is still 200 by 120, the picture's own size.
    for (const double scale : {1.0, 2.0}) {
        const CueImage picture = solid_picture(200, 120, 255, 255, 255);
        const CueImage backdrop =
            compose_cue_backdrop(picture.get(), CueScene{CueRecipe::make(1, 2, 2.0)}, scale);
        ASSERT_TRUE(backdrop);
        EXPECT_EQ(cairo_image_surface_get_width(backdrop.get()), 200);
        EXPECT_EQ(cairo_image_surface_get_height(backdrop.get()), 120);
        const Rgba middle = pixel(backdrop.get(), 100, 60);
        EXPECT_EQ(middle.alpha, 255);
        // Middle: white under the veil alone, 255 × 0.91 + 250 × 0.09 = 254.55.
        EXPECT_NEAR(middle.red, 255 * 0.91 + 250 * 0.09, 1.5) << scale;
        const Rgba corner = pixel(backdrop.get(), 0, 0);
        EXPECT_EQ(corner.alpha, 255);
        // Corner: the shade first, 255 × 0.74 + 28 × 0.26 ≈ 196.0, then the veil over it, 196.0 ×
        // 0.91 + 22.5 ≈ 200.8.
        const double shaded = 255 * 0.74 + 28 * 0.26;
        EXPECT_NEAR(corner.red, shaded * 0.91 + 250 * 0.09, 2) << scale;
        EXPECT_LT(corner.red, corner.blue);  // a cool grey
    }
}

// Laid from the scene's image drawn beforehand, the backdrop has the pixels of one whose layers are
// drawn again, at either scale; an image of another size is not used.
TEST(ComposeCueBackdrop, FromTheLayersImageMatchesDrawingThemAgain) {
    const CueScene scene{CueRecipe::make(1, 2, 2.0)};
    const CueImage picture = solid_picture(200, 120, 90, 160, 220);
    // At scale 2, a 100 by 60 image is the 200 by 120 picture in logical pixels; the same image at
    // scale 1 has the wrong size.
    const struct {
        double scale;
        int imageWidth;
        int imageHeight;
    } cases[] = {{1.0, 200, 120}, {2.0, 100, 60}, {1.0, 100, 60}};
    for (const auto& c : cases) {
        const CueImage layers = render_cue_image({scene.recipe(), c.imageWidth, c.imageHeight});
        ASSERT_TRUE(layers);
        const CueImage drawn = compose_cue_backdrop(picture.get(), scene, c.scale);
        const CueImage laid = compose_cue_backdrop(picture.get(), scene, c.scale, layers.get());
        ASSERT_TRUE(drawn && laid);
        // The middle, two opposite corners and a point in between cover the veil alone and the
        // shade.
        for (const auto& [x, y] : {std::pair{100, 60}, {0, 0}, {199, 119}, {30, 100}}) {
            const Rgba a = pixel(drawn.get(), x, y);
            const Rgba b = pixel(laid.get(), x, y);
            // Each channel must agree within 3 levels, and the laid backdrop must be exactly
            // opaque.
            EXPECT_NEAR(a.red, b.red, 3) << c.scale << " at " << x << "," << y;
            EXPECT_NEAR(a.green, b.green, 3) << c.scale << " at " << x << "," << y;
            EXPECT_NEAR(a.blue, b.blue, 3) << c.scale << " at " << x << "," << y;
            EXPECT_EQ(b.alpha, 255);
        }
    }
}

}  // namespace
}  // namespace morvi
