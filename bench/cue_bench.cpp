#include <benchmark/benchmark.h>
#include <cairo.h>

#include <optional>

#include "cue/cue_image.h"
#include "cue/cue_renderer.h"

namespace morvi {
namespace {

// Every style (0 vignette and 3 ambient glow have gradient images) on two screen sizes.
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
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
