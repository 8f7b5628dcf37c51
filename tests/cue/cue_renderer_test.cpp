#include "cue/cue_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace morvi {
namespace {

struct Pixel {
    double red;  // 0…255, unpremultiplied
    double green;
    double blue;
    double alpha;  // 0…1
};

// The layers of a cue at one opacity, in a `width` × `height` ARGB image.
class Rendered {
  public:
    Rendered(int style, int intensity, double opacity, int width = 320, int height = 200)
        : surface_{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)} {
        const CueScene scene{CueRecipe::make(style, intensity, 2.0)};
        const std::optional<CueImageKey> key = cue_image_key(scene, width, height);
        const CueRenderer renderer{scene, key ? render_cue_image(*key) : nullptr};
        cairo_t* cr = cairo_create(surface_.get());
        // Stale content from an earlier frame must not shine through.
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_paint(cr);
        renderer.draw(cr, opacity);
        cairo_destroy(cr);
        cairo_surface_flush(surface_.get());
    }

    Pixel at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        std::uint32_t argb;
        std::memcpy(&argb, data + y * stride + x * 4, sizeof argb);
        const double a = (argb >> 24) & 0xff;
        const auto channel = [&](int shift) {
            return a == 0 ? 0.0 : static_cast<double>((argb >> shift) & 0xff) * 255.0 / a;
        };
        return {channel(16), channel(8), channel(0), a / 255.0};
    }

  private:
    struct Deleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, Deleter> surface_;
};

constexpr double kAlphaStep = 1.5 / 255;  // one 8-bit step and rounding

void expect_color(const Pixel& p, double red, double green, double blue, double tolerance) {
    EXPECT_NEAR(p.red, red, tolerance);
    EXPECT_NEAR(p.green, green, tolerance);
    EXPECT_NEAR(p.blue, blue, tolerance);
}

TEST(CueRenderer, VignetteLeavesTheCentreClearAndDarkensTheCorners) {
    const Rendered image{0, 2, 1.0};
    EXPECT_EQ(image.at(160, 100).alpha, 0.0);
    // Nothing is drawn within 48 % of the radius.
    EXPECT_EQ(image.at(160 + 50, 100).alpha, 0.0);
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}}) {
        const Pixel corner = image.at(x, y);
        EXPECT_NEAR(corner.alpha, 0.34, 0.005) << x << "," << y;
        expect_color(corner, 143, 122, 174, 3);
    }
}

TEST(CueRenderer, WashColourAndAlphaFollowTheOpacity) {
    const struct {
        int style;
        double opacity;
        double alpha;
    } cases[] = {
        {5, 1.0, 0.24},                      // colour wash at its peak: twice the combo alpha
        {5, 0.5, 0.12},                      // halfway up
        {5, 0.0, 0.0},                       // at rest
        {4, 1.0, 0.12 + 0.02 * (1 - 0.12)},  // wash-focus: wash, veil over it
    };
    for (const auto& c : cases) {
        const Rendered image{c.style, 3, c.opacity};
        for (const auto& [x, y] : {std::pair{0, 0}, {160, 100}, {319, 199}}) {
            const Pixel p = image.at(x, y);
            EXPECT_NEAR(p.alpha, c.alpha, kAlphaStep) << c.style << " at " << c.opacity;
            if (c.style == 5 && c.alpha > 0) {
                expect_color(p, 190, 174, 214, 4);
            }
        }
    }
}

TEST(CueRenderer, AmbientGlowsStandOnOppositeEdges) {
    const Rendered image{3, 3, 1.0, 400, 400};
    // Lavender on the left, 28 % of the height below the top; petrol on the right, 28 % above
    // the bottom; each fades out before it reaches the other's spot on its own side.
    const Pixel lavender = image.at(0, 112);
    EXPECT_GT(lavender.alpha, 0.5);
    EXPECT_GT(lavender.blue, lavender.green);
    const Pixel petrol = image.at(399, 288);
    EXPECT_GT(petrol.alpha, 0.4);
    EXPECT_GT(petrol.green, petrol.red);
    EXPECT_LT(image.at(0, 288).alpha, 0.1);
    EXPECT_LT(image.at(399, 112).alpha, 0.1);
}

// The cue drawn the plain way over a cleared target: the look the renderer must keep. A scene
// with a gradient is one image of its layers at their peak, faded as a whole, as a compositing
// manager fades the window; flat layers alone are painted one after the other.
void draw_reference(cairo_t* cr, const CueScene& scene, cairo_surface_t* image, double opacity) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const bool hasGradient =
        std::any_of(scene.layers().begin(), scene.layers().end(),
                    [](const CueLayer& l) { return l.kind != CueLayer::Kind::flat; });
    if (hasGradient) {
        if (image != nullptr) {
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_paint_with_alpha(cr, opacity);
        }
    } else {
        for (const CueLayer& layer : scene.layers()) {
            cairo_set_source_rgba(cr, layer.color.red, layer.color.green, layer.color.blue,
                                  layer.alpha);
            cairo_paint_with_alpha(cr, opacity);
        }
    }
    cairo_restore(cr);
}

// The bytes of a `width` × `height` target after `draw` ran on it over stale content; the target
// counts `scale` pixels a unit, as on a HiDPI screen.
template <typename Draw>
std::vector<std::uint8_t> pixels_after(int width, int height, Draw draw, double scale = 1) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(target, scale, scale);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_paint(cr);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    std::vector<std::uint8_t> bytes(data, data + cairo_image_surface_get_stride(target) * height);
    cairo_surface_destroy(target);
    return bytes;
}

TEST(CueRenderer, EveryStyleLooksExactlyAsWhenItsLayersArePaintedOneByOne) {
    // Odd sizes, so that the blends' vector loops also run their tails.
    constexpr int kWidth = 333;
    constexpr int kHeight = 187;
    for (int style = 0; style <= 5; ++style) {
        for (int intensity = 1; intensity <= 3; ++intensity) {
            const CueScene scene{CueRecipe::make(style, intensity, 2.0)};
            const std::optional<CueImageKey> key = cue_image_key(scene, kWidth, kHeight);
            const CueImage image = key ? render_cue_image(*key) : nullptr;
            const CueRenderer renderer{scene, image};
            for (const double opacity : {0.0, 0.004, 0.1, 0.37, 0.5, 0.81, 0.999, 1.0}) {
                const auto drawn =
                    pixels_after(kWidth, kHeight, [&](cairo_t* cr) { renderer.draw(cr, opacity); });
                const auto expected = pixels_after(kWidth, kHeight, [&](cairo_t* cr) {
                    draw_reference(cr, scene, image.get(), opacity);
                });
                ASSERT_EQ(drawn, expected)
                    << "style " << style << ", intensity " << intensity << ", opacity " << opacity;
            }
        }
    }
}

// Every 8-bit level an opacity can round to, on a small image with every byte value.
TEST(CueRenderer, ImageFramesMatchThePlainBlendAtEveryLevel) {
    const CueScene scene{CueRecipe::make(0, 3, 2.0)};
    const CueImage image{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 16),
                         cairo_surface_destroy};
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Premultiplied: no colour byte above the alpha byte.
            const int alpha = (y * 64 + x) % 256;
            const std::uint32_t argb = static_cast<std::uint32_t>(alpha) << 24 |
                                       static_cast<std::uint32_t>(alpha * 3 / 4) << 16 |
                                       static_cast<std::uint32_t>(alpha / 2) << 8 |
                                       static_cast<std::uint32_t>(alpha);
            std::memcpy(data + y * stride + x * 4, &argb, sizeof argb);
        }
    }
    cairo_surface_mark_dirty(image.get());
    const CueRenderer renderer{scene, image};
    for (int step = 0; step <= 2000; ++step) {
        const double opacity = step / 2000.0;
        const auto drawn = pixels_after(64, 16, [&](cairo_t* cr) { renderer.draw(cr, opacity); });
        const auto expected = pixels_after(
            64, 16, [&](cairo_t* cr) { draw_reference(cr, scene, image.get(), opacity); });
        ASSERT_EQ(drawn, expected) << "opacity " << opacity;
    }
}

// A window's drawing area: shifted, clipped to a few rectangles, larger than the image, also
// on a HiDPI screen.
TEST(CueRenderer, ImageFramesKeepToTheClipAndTheImageExtent) {
    const CueScene scene{CueRecipe::make(3, 3, 2.0)};
    const std::optional<CueImageKey> key = cue_image_key(scene, 120, 90);
    const CueImage image = render_cue_image(*key);
    const CueRenderer renderer{scene, image};
    const auto clipped = [](cairo_t* cr) {
        cairo_translate(cr, 7, -3);
        cairo_rectangle(cr, -10, 5, 60, 40);
        cairo_rectangle(cr, 70, 50, 80, 60);
        cairo_clip(cr);
    };
    for (const double scale : {1.0, 2.0}) {
        for (const double opacity : {0.0, 0.3, 0.77, 1.0}) {
            const auto drawn = pixels_after(
                160, 110,
                [&](cairo_t* cr) {
                    clipped(cr);
                    renderer.draw(cr, opacity);
                },
                scale);
            const auto expected = pixels_after(
                160, 110,
                [&](cairo_t* cr) {
                    clipped(cr);
                    draw_reference(cr, scene, image.get(), opacity);
                },
                scale);
            ASSERT_EQ(drawn, expected) << "opacity " << opacity << " at scale " << scale;
        }
    }
}

// Wash-focus has flat layers alone, but over a picture of the screen it is one opaque image,
// faded as a whole.
TEST(CueRenderer, AFlatStyleOverAPictureDrawsTheBackdropImage) {
    const CueScene scene{CueRecipe::make(4, 3, 2.0)};
    const CueImage backdrop{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30),
                            cairo_surface_destroy};
    cairo_t* cr = cairo_create(backdrop.get());
    cairo_set_source_rgb(cr, 0.2, 0.6, 0.4);
    cairo_paint(cr);
    cairo_destroy(cr);
    const CueRenderer renderer{scene, nullptr, backdrop};
    for (const double opacity : {0.0, 0.45, 1.0}) {
        const auto drawn = pixels_after(40, 30, [&](cairo_t* c) { renderer.draw(c, opacity); });
        const auto expected = pixels_after(40, 30, [&](cairo_t* c) {
            cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
            cairo_paint(c);
            cairo_set_operator(c, CAIRO_OPERATOR_OVER);
            cairo_set_source_surface(c, backdrop.get(), 0, 0);
            cairo_paint_with_alpha(c, opacity);
        });
        EXPECT_EQ(drawn, expected) << "opacity " << opacity;
    }
}

// An opaque image of one colour, `scale` device pixels a unit.
CueImage plain_backdrop(int width, int height, double scale = 1) {
    const CueImage image{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                         cairo_surface_destroy};
    cairo_surface_set_device_scale(image.get(), scale, scale);
    cairo_t* cr = cairo_create(image.get());
    cairo_set_source_rgb(cr, 0.2, 0.6, 0.4);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
}

// The largest difference between two renderings, byte by byte.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    }
    return a.size() == b.size() ? largest : 256;
}

// A picture that comes late is faded in over the layers, and the whole is faded by the level:
// the layers and the backdrop mixed by its share, then painted at the level over a clear target.
TEST(CueRenderer, ABackdropFadesInOverTheLayers) {
    const CueScene scene{CueRecipe::make(1, 2, 2.0)};
    const CueImage layers = render_cue_image(*cue_image_key(scene, 40, 30));
    const CueImage backdrop = plain_backdrop(40, 30);
    const CueRenderer renderer{scene, layers, backdrop};
    for (const double share : {0.0, 0.25, 0.5, 1.0}) {
        for (const double opacity : {0.0, 0.4, 1.0}) {
            const auto drawn =
                pixels_after(40, 30, [&](cairo_t* cr) { renderer.draw(cr, opacity, share); });
            const auto expected = pixels_after(40, 30, [&](cairo_t* cr) {
                cairo_push_group(cr);
                cairo_set_source_surface(cr, layers.get(), 0, 0);
                cairo_paint(cr);
                cairo_set_source_surface(cr, backdrop.get(), 0, 0);
                cairo_paint_with_alpha(cr, share);
                cairo_pop_group_to_source(cr);
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                cairo_paint(cr);
                cairo_restore(cr);
                cairo_paint_with_alpha(cr, opacity);
            });
            EXPECT_LE(largest_difference(drawn, expected), 1)
                << "share " << share << ", opacity " << opacity;
        }
    }
}

// A backdrop short of the window (a picture of the wrong size, a monitor that grew) leaves the
// layers where it does not reach, never a clear hole, also on a HiDPI screen.
TEST(CueRenderer, WhereTheBackdropFallsShortTheLayersShow) {
    const CueScene scene{CueRecipe::make(1, 2, 2.0)};
    for (const double scale : {1.0, 2.0}) {
        const auto width = static_cast<int>(40 * scale);
        const auto height = static_cast<int>(30 * scale);
        const CueImage layers = render_cue_image(*cue_image_key(scene, width, height));
        cairo_surface_set_device_scale(layers.get(), scale, scale);
        // A quarter of the window.
        const CueRenderer renderer{scene, layers, plain_backdrop(width / 2, height / 2, scale)};
        const CueRenderer alone{scene, layers};
        const auto drawn = pixels_after(
            width, height, [&](cairo_t* cr) { renderer.draw(cr, 1.0); }, scale);
        const auto layers_alone = pixels_after(
            width, height, [&](cairo_t* cr) { alone.draw(cr, 1.0); }, scale);
        const auto pixel = [&](const std::vector<std::uint8_t>& bytes, int x, int y) {
            std::uint32_t argb;
            std::memcpy(&argb, bytes.data() + (y * width + x) * 4, sizeof argb);
            return argb;
        };
        EXPECT_EQ(pixel(drawn, 2, 2), 0xff339966u) << "scale " << scale;
        for (const auto& [x, y] :
             {std::pair{width - 1, height - 1}, {width - 1, 0}, {0, height - 1}}) {
            EXPECT_EQ(pixel(drawn, x, y), pixel(layers_alone, x, y))
                << x << "," << y << " at scale " << scale;
            EXPECT_NE(pixel(drawn, x, y) >> 24, 0u) << x << "," << y << " at scale " << scale;
        }
    }
}

TEST(CueRenderer, AnImageLayerNotYetDrawnLeavesTheScreenClear) {
    const CueRenderer renderer{CueScene{CueRecipe::make(0, 3, 2.0)}, nullptr};
    const auto drawn = pixels_after(40, 30, [&](cairo_t* cr) { renderer.draw(cr, 0.8); });
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace morvi
