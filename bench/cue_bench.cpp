#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cue/cue_backdrop.h"
#include "cue/cue_image.h"
#include "cue/cue_picture_filter.h"
#include "cue/cue_renderer.h"
#include "cue/cue_way.h"
#include "cue/x11_screen_picture.h"

namespace morvi {
namespace {

// Every style (0 vignette, 1 soft focus, 2 desaturate and 3 ambient glow have gradient images)
// on two screen sizes.
void styles_and_screens(benchmark::internal::Benchmark* bench) {
    for (int style = 0; style <= 5; ++style) {
        bench->Args({style, 1920, 1080})->Args({style, 2560, 1440});
    }
}

class Screen {
  public:
    Screen(int width, int height)
        : target_{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)},
          cr_{cairo_create(target_)} {}
    ~Screen() {
        cairo_destroy(cr_);
        cairo_surface_destroy(target_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    cairo_t* cr() const { return cr_; }
    void flush() const { cairo_surface_flush(target_); }

  private:
    cairo_surface_t* target_;
    cairo_t* cr_;
};

// The UI thread's part of a cue start once the style's image was drawn for an earlier cue: the
// image from the cache, the renderer, and the one paint of the layers at full strength that the
// compositor then fades. (The first cue of a style, strength and screen asks a worker for the
// image instead, which costs the UI thread no more; BM_DrawCueImage is the worker's share.)
void BM_CueStart(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    CueImageCache cache{2};
    const CueScene warm{CueRecipe::make(state.range(0), 3, 2.0)};
    if (const std::optional<CueImageKey> key = cue_image_key(warm, width, height)) {
        cache.keep(*key, render_cue_image(*key));
    }
    const Screen screen{width, height};
    for (auto _ : state) {
        const CueScene scene{CueRecipe::make(state.range(0), 3, 2.0)};
        const std::optional<CueImageKey> key = cue_image_key(scene, width, height);
        const CueRenderer renderer{scene, key ? cache.find(*key) : nullptr};
        renderer.draw(screen.cr(), 1.0);
        screen.flush();
    }
}
BENCHMARK(BM_CueStart)->Apply(styles_and_screens)->Unit(benchmark::kMillisecond);

// One frame of a cue where the compositor cannot fade the window (not X11): the layers painted
// at the frame's level. On X11 a frame only sets the window's opacity.
void BM_CueFramePaint(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const CueScene scene{CueRecipe::make(state.range(0), 3, 2.0)};
    const std::optional<CueImageKey> key = cue_image_key(scene, width, height);
    const CueRenderer renderer{scene, key ? render_cue_image(*key) : nullptr};
    const Screen screen{width, height};
    double opacity = 0.0;
    for (auto _ : state) {
        renderer.draw(screen.cr(), opacity);
        screen.flush();
        opacity = opacity >= 1.0 ? 0.0 : opacity + 0.01;
    }
}
BENCHMARK(BM_CueFramePaint)->Apply(styles_and_screens)->Unit(benchmark::kMillisecond);

// A still picture of a screen: fine black text-like stripes on white.
CueImage text_picture(int width, int height) {
    CueImage picture{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                     cairo_surface_destroy};
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 0; y < height; y += 6) {
        for (int x = (y / 6) % 7; x < width; x += 9) {
            cairo_rectangle(cr, x, y, 5, 2);
        }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    return picture;
}

// One frame of a style that filters the screen, once its backdrop has arrived: the filtered
// picture with the shade and the veil over it, one opaque image, painted at the frame's level.
void BM_CueFramePaintOverPicture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const CueScene scene{CueRecipe::make(state.range(0), 2, 2.7)};
    const CueImage picture = text_picture(width, height);
    const CueImage filtered =
        filter_cue_picture(picture.get(), *cue_picture_filter(scene.recipe(), 1.0));
    const CueRenderer renderer{scene, nullptr, compose_cue_backdrop(filtered.get(), scene, 1.0)};
    const Screen screen{width, height};
    double opacity = 0.0;
    for (auto _ : state) {
        renderer.draw(screen.cr(), opacity);
        screen.flush();
        opacity = opacity >= 1.0 ? 0.0 : opacity + 0.01;
    }
}
BENCHMARK(BM_CueFramePaintOverPicture)
    ->Args({1, 1920, 1080})
    ->Args({1, 2560, 1440})
    ->Args({2, 2560, 1440})
    ->Args({4, 2560, 1440})
    ->Unit(benchmark::kMillisecond);

// The worker's share of a style that filters the screen, after the picture is taken: the
// filtered copy (arg 3: 1 filters, 0 only copies) and the layers laid over it (arg 4: 1 from the
// scene's image drawn beforehand, as a cue does once the image is kept, 0 drawn again). With the
// time to take the picture, this is how long after the cue's start the filtered screen shows.
void BM_CueBackdrop(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const CueScene scene{CueRecipe::make(state.range(0), 2, 2.7)};
    const CueImage picture = text_picture(width, height);
    const CuePictureFilter filter = state.range(3) != 0
                                        ? *cue_picture_filter(scene.recipe(), 1.0)
                                        : CuePictureFilter{CuePictureFilter::Kind::blur, 0.0};
    const CueImage layers =
        state.range(4) != 0 ? render_cue_image({scene.recipe(), width, height}) : nullptr;
    for (auto _ : state) {
        const CueImage filtered = filter_cue_picture(picture.get(), filter);
        benchmark::DoNotOptimize(
            compose_cue_backdrop(filtered.get(), scene, 1.0, layers.get()).get());
    }
}
BENCHMARK(BM_CueBackdrop)
    ->Args({1, 2560, 1440, 0, 0})
    ->Args({1, 2560, 1440, 0, 1})
    ->Args({1, 2560, 1440, 1, 0})
    ->Args({1, 2560, 1440, 1, 1})
    ->Args({2, 2560, 1440, 1, 1})
    ->Args({4, 2560, 1440, 1, 1})
    ->Unit(benchmark::kMillisecond);

// A gradient image drawn on the worker thread, once per style, strength and screen.
void BM_DrawCueImage(benchmark::State& state) {
    const std::optional<CueImageKey> key =
        cue_image_key(CueScene{CueRecipe::make(state.range(0), 3, 2.0)},
                      static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(render_cue_image(*key).get());
    }
}
BENCHMARK(BM_DrawCueImage)
    ->Args({0, 1920, 1080})
    ->Args({0, 2560, 1440})
    ->Args({3, 1920, 1080})
    ->Args({3, 2560, 1440})
    ->Args({1, 2560, 1440})
    ->Unit(benchmark::kMillisecond);

// A picture of the screen as the worker filters it: a cue that blurs or drains the colour of the
// screen draws the filtered picture, which must be ready within 150 ms of the cue's start at
// 2560 × 1440 (the picture's taking included, which X11 does through shared memory).
CueImage screen_like_picture(int width, int height) {
    CueImage picture{cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                     cairo_surface_destroy};
    unsigned char* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = state >> 8;
        }
    }
    cairo_surface_mark_dirty(picture.get());
    return picture;
}

// The blur radii of the three strengths (device pixels at scale 1), the largest a cue asks for.
void radii_and_screens(benchmark::internal::Benchmark* bench) {
    for (const int tenths : {14, 27, 44, 100}) {
        bench->Args({tenths, 1920, 1080})->Args({tenths, 2560, 1440});
    }
}

void BM_BlurCuePicture(benchmark::State& state) {
    const CueImage picture =
        screen_like_picture(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state) {
        blur_cue_picture(picture.get(), static_cast<double>(state.range(0)) / 10);
    }
}
BENCHMARK(BM_BlurCuePicture)->Apply(radii_and_screens)->Unit(benchmark::kMillisecond);

// The saturation floors of the three strengths.
void BM_SaturateCuePicture(benchmark::State& state) {
    const CueImage picture =
        screen_like_picture(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state) {
        saturate_cue_picture(picture.get(), static_cast<double>(state.range(0)) / 100);
    }
}
BENCHMARK(BM_SaturateCuePicture)
    ->Args({76, 1920, 1080})
    ->Args({76, 2560, 1440})
    ->Args({34, 1920, 1080})
    ->Args({34, 2560, 1440})
    ->Unit(benchmark::kMillisecond);

// The picture's taking, from the X server named by DISPLAY (run under
// tests/support/with_xvfb.sh --screen 2560x1440x24); skipped without one. The second measures
// what the goal counts: the picture taken and blurred at the largest radius a cue asks for.
// Pictures of the display's area of the benchmark's size; none, and the benchmark skipped, where
// the display has no such area.
std::unique_ptr<X11ScreenPicture> display_pictures(benchmark::State& state, const CueScreen& area) {
    const char* display = std::getenv("DISPLAY");
    std::unique_ptr<X11ScreenPicture> pictures =
        display == nullptr ? nullptr : X11ScreenPicture::connect(display);
    if (pictures == nullptr || pictures->take(area) == nullptr) {
        state.SkipWithError("no X display of that size");
        return nullptr;
    }
    return pictures;
}

void BM_TakeScreenPicture(benchmark::State& state) {
    const CueScreen area{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::unique_ptr<X11ScreenPicture> pictures = display_pictures(state, area);
    if (pictures == nullptr) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pictures->take(area).get());
    }
}
BENCHMARK(BM_TakeScreenPicture)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

void BM_TakeAndBlurScreenPicture(benchmark::State& state) {
    const CueScreen area{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::unique_ptr<X11ScreenPicture> pictures = display_pictures(state, area);
    if (pictures == nullptr) {
        return;
    }
    for (auto _ : state) {
        const CueImage picture = pictures->take(area);
        blur_cue_picture(picture.get(), 10.0);
        benchmark::DoNotOptimize(picture.get());
    }
}
BENCHMARK(BM_TakeAndBlurScreenPicture)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
