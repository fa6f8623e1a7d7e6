// Voltarn's neural passes one sample at a time at 48 kHz, as the rig chain steps them: the
// standard-layout WaveNet capture (about 13,300 multiply-adds and 240 tanh a sample; it must
// run at least 10x real time on one channel), an LSTM of 1 x 16 and the two learned kinds.
#include <benchmark/benchmark.h>

#include <variant>
#include <vector>

#include "bench/voltarn_models.h"
#include "engine/dsp/voltarn/nam/nam_file.h"

namespace {

using namespace hm::voltarn;
using bench::play;

void run_capture(benchmark::State& state, const std::string& nam) {
  auto capture = std::get<Capture>(read_nam_capture(nam, "bench.nam"));
  auto model = std::get<NamModel>(build_nam_model(capture));
  play(state, model);
  state.counters["realtime_x"] = bench::realtime(state, 48000);
}

void wavenet_standard(benchmark::State& state) { run_capture(state, test::standard_wavenet_nam()); }
BENCHMARK(wavenet_standard);

void lstm_1x16(benchmark::State& state) { run_capture(state, test::lstm_nam(1, 16)); }
BENCHMARK(lstm_1x16);

void run_learned(benchmark::State& state, Arch arch) {
  auto net = build_learned_net(*decode_learned(bench::learned_record(std::move(arch))));
  play(state, net);
  state.counters["realtime_x"] = bench::realtime(state, 48000);
}

void learned_tcn_8x3(benchmark::State& state) { run_learned(state, {LearnedKind::tcn, 2, 8, 3, {1, 2, 4, 8, 16, 32}}); }
BENCHMARK(learned_tcn_8x3);

void learned_gru_16(benchmark::State& state) { run_learned(state, {LearnedKind::gru, 2, 16, 0, {}}); }
BENCHMARK(learned_gru_16);

}  // namespace

BENCHMARK_MAIN();
