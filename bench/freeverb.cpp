// The effects rack's Freeverb network as a real-time factor ("rtf": seconds of stereo audio
// per second of one core); it is no device of the registry, so it stands beside their table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/dsp/builtin/freeverb.h"

namespace {

void freeverb(benchmark::State& state) {
  const float rate = 48000.0f;
  const auto block = static_cast<std::size_t>(state.range(0));
  hm::Freeverb f;
  f.prepare(rate);
  f.apply_params({});
  std::vector<float> l(block), r(block);
  std::uint32_t seed = 1;
  double frames = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < block; ++i) {
      seed = seed * 1664525u + 1013904223u;
      l[i] = r[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    f.process(l, r);
    benchmark::DoNotOptimize(l.data());
    frames += static_cast<double>(block);
  }
  state.counters["rtf"] = benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(freeverb)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
