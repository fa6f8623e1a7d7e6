// Voltarn's neural passes one sample at a time at 48 kHz, as the rig chain steps them: the
// standard-layout WaveNet capture (about 13,300 multiply-adds and 240 tanh a sample; it must
// run at least 10x real time on one channel), an LSTM of 1 x 16 and the two learned kinds.
#include <benchmark/benchmark.h>

#include <variant>
#include <vector>

#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/neural/learned_net.h"
#include "engine/dsp/voltarn/neural/nam_model.h"
#include "tests/engine/dsp/voltarn/nam_fixtures.h"

namespace {

using namespace hm::voltarn;

constexpr std::size_t kBlock = 256;

std::vector<float> signal() {
  std::vector<float> x(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) x[i] = 0.3f * static_cast<float>((i * 37) % 101) / 101.0f - 0.15f;
  return x;
}

void report(benchmark::State& state) {
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / 48000.0,
                                                    benchmark::Counter::kIsRate);
}

void run_capture(benchmark::State& state, const std::string& nam) {
  auto capture = std::get<Capture>(read_nam_capture(nam, "bench.nam"));
  auto model = std::get<NamModel>(build_nam_model(capture));
  const auto x = signal();
  for (auto _ : state) {
    float acc = 0;
    for (float v : x) acc += model.step(v);
    benchmark::DoNotOptimize(acc);
  }
  report(state);
}

void wavenet_standard(benchmark::State& state) { run_capture(state, test::standard_wavenet_nam()); }
BENCHMARK(wavenet_standard);

void lstm_1x16(benchmark::State& state) { run_capture(state, test::lstm_nam(1, 16)); }
BENCHMARK(lstm_1x16);

void run_learned(benchmark::State& state, Arch arch) {
  Learned l;
  l.in_gain = {1.0f, 0.5f};
  l.cab_taps = 1024;
  std::vector<float> w;
  for (double v : test::seeded_weights(learned_value_count(arch) + 1024, 5, 0.3)) w.push_back(static_cast<float>(v));
  l.arch = std::move(arch);
  l.weights = pack_weights(w);
  auto net = build_learned_net(*decode_learned(l));
  const auto x = signal();
  for (auto _ : state) {
    float acc = 0;
    for (float v : x) {
      const float in[2] = {v, v * 0.5f};
      acc += net.step(in);
    }
    benchmark::DoNotOptimize(acc);
  }
  report(state);
}

void learned_tcn_8x3(benchmark::State& state) { run_learned(state, {LearnedKind::tcn, 2, 8, 3, {1, 2, 4, 8, 16, 32}}); }
BENCHMARK(learned_tcn_8x3);

void learned_gru_16(benchmark::State& state) { run_learned(state, {LearnedKind::gru, 2, 16, 0, {}}); }
BENCHMARK(learned_gru_16);

}  // namespace

BENCHMARK_MAIN();
