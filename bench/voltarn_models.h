#pragma once
// What Voltarn's neural benchmarks share: a fixed input block, a learned record with seeded
// weights, and the loops that step a capture's model or a learned network over the block.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/dsp/voltarn/neural/learned_net.h"
#include "engine/dsp/voltarn/neural/nam_model.h"
#include "tests/engine/dsp/voltarn/nam_fixtures.h"

namespace hm::voltarn::bench {

inline constexpr std::size_t kBlock = 256;

inline std::vector<float> signal() {
  std::vector<float> x(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) x[i] = 0.3f * static_cast<float>((i * 37) % 101) / 101.0f - 0.15f;
  return x;
}

// A record of the shape with seeded weights and 1024 cabinet taps; input gains 1, then 0.5.
inline Learned learned_record(Arch arch) {
  Learned l;
  for (std::size_t i = 0; i < arch.inputs; ++i) l.in_gain.push_back(i == 0 ? 1.0f : 0.5f);
  l.cab_taps = 1024;
  std::vector<float> w;
  for (double v : test::seeded_weights(learned_value_count(arch) + 1024, 5, 0.3)) w.push_back(static_cast<float>(v));
  l.arch = std::move(arch);
  l.weights = pack_weights(w);
  return l;
}

// Steps per second over `rate`, the real-time factor of one channel at that rate.
inline benchmark::Counter realtime(const benchmark::State& state, double rate) {
  return benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / rate, benchmark::Counter::kIsRate);
}

inline void play(benchmark::State& state, NamModel& model) {
  const auto x = signal();
  for (auto _ : state) {
    float acc = 0;
    for (float v : x) acc += model.step(v);
    benchmark::DoNotOptimize(acc);
  }
}

inline void play(benchmark::State& state, LearnedNet& net) {
  const auto x = signal();
  for (auto _ : state) {
    float acc = 0;
    for (float v : x) {
      const float in[2] = {v, v * 0.5f};
      acc += net.step(in);
    }
    benchmark::DoNotOptimize(acc);
  }
}

}  // namespace hm::voltarn::bench
