#include <benchmark/benchmark.h>

#include "sound/wave_synthesis.h"

namespace morvi {
namespace {

// Runs off the UI thread at start-up or when a wave is missing; it must stay far below the
// three seconds between cue sounds.
void BM_MakeWave(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeWave(state.range(0)));
    }
}
BENCHMARK(BM_MakeWave)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi
