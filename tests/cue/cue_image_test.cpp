/*
 * Tests the cue image pieces. cue_image_key picks out what a drawn gradient depends on.
 * CueImageCache keeps recently used images by key. render_cue_image draws the image for a key.
 * Keys are compared field by field, so a change to what the key holds shows up here.
 */
#include "cue/cue_image.h"

#include <gtest/gtest.h>

#include <optional>

namespace morvi {
namespace {

// Builds the key for a scene of that style, intensity and blur at that size, expecting one to
// exist.
CueImageKey key(int style, int intensity, int width = 64, int height = 48, double blur = 2.0) {
    const std::optional<CueImageKey> k =
        cue_image_key(CueScene{CueRecipe::make(style, intensity, blur)}, width, height);
    EXPECT_TRUE(k);
    return *k;
}

TEST(CueImageKey, OnlyStylesWithAGradientHaveOne) {
    for (const int flat : {4, 5}) {
        // Styles 4 and 5 give no key, so no image is drawn or cached for them.
        EXPECT_FALSE(cue_image_key(CueScene{CueRecipe::make(flat, 2, 2.0)}, 64, 48)) << flat;
    }
    for (const int gradient : {0, 1, 2, 3}) {
        EXPECT_EQ(key(gradient, 2).recipe.style, CueRecipe::Style{gradient}) << gradient;
    }
    // An empty screen still gets a one-pixel image.
    const CueImageKey empty = key(0, 2, 0, -5);
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
}

TEST(CueImageKey, TheBlurDoesNotChangeTheImage) {
    // Blur 1 and blur 9 give equal keys, so one cached image serves every blur; style, intensity
    // and each dimension still keep keys apart.
    EXPECT_EQ(key(0, 2, 64, 48, 1.0), key(0, 2, 64, 48, 9.0));
    EXPECT_FALSE(key(0, 2) == key(0, 3));
    EXPECT_FALSE(key(0, 2) == key(3, 2));
    // The same shade under another veil.
    EXPECT_FALSE(key(1, 2) == key(2, 2));
    EXPECT_FALSE(key(0, 2) == key(0, 2, 65, 48));
    EXPECT_FALSE(key(0, 2) == key(0, 2, 64, 49));
}

TEST(CueImageCache, KeepsTheImagesUsedLast) {
    // Room for two images.
    CueImageCache cache{2};
    const CueImageKey vignette = key(0, 1), ambient = key(3, 1), stronger = key(0, 3);
    EXPECT_EQ(cache.find(vignette), nullptr);
    const CueImage a = render_cue_image(vignette);
    const CueImage b = render_cue_image(ambient);
    ASSERT_TRUE(a && b);
    cache.keep(vignette, a);
    cache.keep(ambient, b);
    // find counts as a use: the vignette becomes the most recent, so the third keep pushes the
    // ambient image out.
    EXPECT_EQ(cache.find(vignette), a);  // now used more recently than the ambient image
    cache.keep(stronger, render_cue_image(stronger));
    EXPECT_EQ(cache.find(ambient), nullptr);
    EXPECT_EQ(cache.find(vignette), a);
    EXPECT_NE(cache.find(stronger), nullptr);
    // Keeping a key again replaces its image without pushing another out.
    cache.keep(vignette, b);
    EXPECT_EQ(cache.find(vignette), b);
    EXPECT_NE(cache.find(stronger), nullptr);
}

TEST(CueImageCache, NothingKeptWithoutRoomOrImage) {
    CueImageCache none{0};
    // A cache with no room keeps nothing.
    none.keep(key(0, 1), render_cue_image(key(0, 1)));
    EXPECT_EQ(none.find(key(0, 1)), nullptr);
    CueImageCache cache{2};
    // A null image is not kept.
    cache.keep(key(0, 1), nullptr);
    EXPECT_EQ(cache.find(key(0, 1)), nullptr);
}

// Cool grey in the corners beneath the veil, nothing but the veil within half the radius; the
// shade only deepens from the middle outward.
TEST(RenderCueImage, TheSoftFocusShadeDarkensTowardTheCornersOnly) {
    const CueImage image = render_cue_image(key(1, 2, 200, 100));
    ASSERT_TRUE(image);
    const auto alpha_at = [&](int x, int y) {
        const unsigned char* data = cairo_image_surface_get_data(image.get());
        const int stride = cairo_image_surface_get_stride(image.get());
        return data[y * stride + x * 4 + 3] / 255.0;  // little-endian ARGB: alpha last
    };
    // The veil alone is alpha 0.09; in a corner the 0.26 shade lies beneath it, giving 0.26 + 0.09
    // × 0.74 ≈ 0.327.
    const double veil = 0.09;
    EXPECT_NEAR(alpha_at(100, 50), veil, 1.5 / 255);
    EXPECT_NEAR(alpha_at(130, 60), veil, 1.5 / 255);
    EXPECT_NEAR(alpha_at(0, 0), 0.26 + veil * (1 - 0.26), 1.5 / 255);
    double last = 0;
    // Along the diagonal from the middle at (100, 50) toward the corner, alpha may never fall by
    // more than one level from the pixel before.
    for (int x = 100; x < 200; ++x) {
        const double a = alpha_at(x, x / 2);
        EXPECT_GE(a, last - 1.0 / 255) << x;
        last = a;
    }
}

TEST(RenderCueImage, DrawsAtTheKeysSize) {
    const CueImage image = render_cue_image(key(3, 2, 70, 30));
    ASSERT_TRUE(image);
    // Style 3 drawn at 70 by 30 matches the key's size exactly.
    EXPECT_EQ(cairo_image_surface_get_width(image.get()), 70);
    EXPECT_EQ(cairo_image_surface_get_height(image.get()), 30);
}

}  // namespace
}  // namespace morvi
