// The Orvo effects rack with its distortion, filter and EQ switched on, on 48 kHz stereo in
// blocks of 64 samples. The "x_realtime" counter is seconds of audio per second of one core;
// the rack should stay above 200.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/orvo_rack_run.h"

namespace {

void rack_dist_filter_eq(benchmark::State& state) {
  hm::OrvoRack rack;
  rack.prepare(hm::kRackBenchRate);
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
  hm::run_rack_bench(state, rack, values, hm::ProcessContext{});
}
BENCHMARK(rack_dist_filter_eq);

}  // namespace

BENCHMARK_MAIN();
