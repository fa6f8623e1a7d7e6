#pragma once
// The timed loop of the Orvo rack benchmarks: blocks of 64 samples of fixed noise through the
// rack at 48 kHz, reported as "x_realtime", seconds of audio per second of one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "bench/bench_noise.h"
#include "engine/dsp/orvo/rack/rack.h"

namespace hm {

inline constexpr std::size_t kRackBenchBlock = 64;
inline constexpr float kRackBenchRate = 48000.0f;

// The song position advances block by block, so tempo-locked units see the song move.
inline void run_rack_bench(benchmark::State& state, OrvoRack& rack, std::span<const float> values,
                           ProcessContext ctx) {
  constexpr std::size_t kBlock = kRackBenchBlock;
  const std::vector<float> noise = bench_noise(kBlock * 16);
  std::vector<float> left(kBlock), right(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    const float* src = noise.data() + (block % 16) * kBlock;
    std::copy(src, src + kBlock, left.begin());
    std::copy(src, src + kBlock, right.begin());
    rack.process(values, left, right, ctx, 440.0f);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    ctx.position += kBlock;
    ++block;
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBlock) / kRackBenchRate, benchmark::Counter::kIsRate);
}

}  // namespace hm
