// The Orvo multimode filter per type on stereo blocks of 64 samples, the size the voices
// render in. Each voice runs two of these, so a type's cost times 80 bounds a full pool.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_noise.h"
#include "engine/dsp/orvo/filter/orvo_filter.h"

namespace {

void filter_type(benchmark::State& state) {
  constexpr std::size_t kBlock = 64;
  hm::OrvoFilter filter;
  filter.prepare(48000.0f);
  const std::vector<float> noise = hm::bench_noise(kBlock * 16);
  std::vector<float> left(kBlock), right(kBlock);
  hm::OrvoFilterSettings settings;
  settings.kind = static_cast<std::uint64_t>(state.range(0));
  settings.resonance = 0.6f;
  settings.drive = 0.3f;
  settings.morph = 0.4f;
  settings.mix = 0.9f;
  std::size_t block = 0;
  for (auto _ : state) {
    // The cutoff moves every block, so each block glides as under modulation.
    settings.cutoff = 400.0f + 200.0f * static_cast<float>(block % 8);
    const float* src = noise.data() + (block % 16) * kBlock;
    std::copy(src, src + kBlock, left.begin());
    std::copy(src, src + kBlock, right.begin());
    filter.process(settings, left, right);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    ++block;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(filter_type)->DenseRange(0, 9)->ArgName("kind");

}  // namespace

BENCHMARK_MAIN();
