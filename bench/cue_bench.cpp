#include <benchmark/benchmark.h>
#include <cairo.h>

#include "cue/cue_renderer.h"

namespace morvi {
namespace {

// Style codes: 0 vignette and 3 ambient glow have gradient images, 5 colour wash is one flat layer.
void screen_sizes(benchmark::internal::Benchmark* bench) {
    for (const int style : {0, 3, 5}) {
        bench->Args({style, 1920, 1080})->Args({style, 2560, 1440});
    }
}

// Runs on the UI thread when a cue starts, before its fade-in is timed.
void BM_BuildCueLayers(benchmark::State& state) {
    const CueScene scene{CueRecipe::make(state.range(0), 3, 2.0)};
    for (auto _ : state) {
        const CueRenderer renderer{scene, static_cast<int>(state.range(1)),
                                   static_cast<int>(state.range(2))};
        benchmark::DoNotOptimize(&renderer);
    }
}
BENCHMARK(BM_BuildCueLayers)->Apply(screen_sizes)->Unit(benchmark::kMillisecond);

// Runs on the UI thread at every frame of a cue; a frame lasts about 16.7 ms.
void BM_DrawCueFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const CueRenderer renderer{CueScene{CueRecipe::make(state.range(0), 3, 2.0)}, width, height};
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    double opacity = 0.0;
    for (auto _ : state) {
        renderer.draw(cr, opacity);
        cairo_surface_flush(target);
        opacity = opacity >= 1.0 ? 0.0 : opacity + 0.01;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_DrawCueFrame)->Apply(screen_sizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi
