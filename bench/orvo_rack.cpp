// The Orvo effects rack with its distortion, filter and EQ switched on, on 48 kHz stereo in
// blocks of 64 samples. The "x_realtime" counter is seconds of audio per second of one core;
// the rack should stay above 200.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_noise.h"
#include "engine/dsp/orvo/rack/rack.h"

namespace {

void rack_dist_filter_eq(benchmark::State& state) {
  constexpr std::size_t kBlock = 64;
  constexpr float kRate = 48000.0f;
  hm::OrvoRack rack;
  rack.prepare(kRate);
  std::vector<float> values(hm::kRackRows, 0.0f);
  for (std::size_t i = 0; i < hm::kRackUnits; ++i) values[hm::kRackOffsets[i] + 1] = float(i + 1);
  // dist: soft clip, 18 dB, tone 6 kHz, mix 1, pre 120 Hz, dynamics 0.5
  const float dist[] = {1, 1, 0, 18, 6000, 1, 120, 0.5f};
  const float filter[] = {1, 2, 0, 1200, 0.5f, 1};
  const float eq[] = {1, 6, 120, 3, 900, -4, 1.2f, 7000, 2};
  std::copy(std::begin(dist), std::end(dist), values.begin() + hm::kRackOffsets[0]);
  std::copy(std::begin(filter), std::end(filter), values.begin() + hm::kRackOffsets[1]);
  std::copy(std::begin(eq), std::end(eq), values.begin() + hm::kRackOffsets[5]);
  rack.set_order(hm::orvo_rack_order(values), false);
  const std::vector<float> noise = hm::bench_noise(kBlock * 16);
  std::vector<float> left(kBlock), right(kBlock);
  hm::ProcessContext ctx;
  std::size_t block = 0;
  for (auto _ : state) {
    const float* src = noise.data() + (block % 16) * kBlock;
    std::copy(src, src + kBlock, left.begin());
    std::copy(src, src + kBlock, right.begin());
    rack.process(values, left, right, ctx, 440.0f);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    ++block;
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBlock) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(rack_dist_filter_eq);

}  // namespace

BENCHMARK_MAIN();
