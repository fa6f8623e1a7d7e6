// Single units of the Orvo effects rack, each switched on alone, on 48 kHz stereo in blocks of
// 64 samples. The "x_realtime" counter is seconds of audio per second of one core; every unit
// should stay above 200, the shimmer above 100.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bench/orvo_rack_run.h"

namespace {

// Runs the rack with unit `index` on and its own values set to `own`.
void run_unit_alone(benchmark::State& state, std::size_t index, std::initializer_list<float> own, bool playing = false) {
  hm::OrvoRack rack;
  rack.prepare(hm::kRackBenchRate);
  std::vector<float> values(hm::kRackRows, 0.0f);
  for (std::size_t i = 0; i < hm::kRackUnits; ++i) values[hm::kRackOffsets[i] + 1] = float(i + 1);
  values[hm::kRackOffsets[index]] = 1.0f;
  std::copy(own.begin(), own.end(), values.begin() + hm::kRackOffsets[index] + 2);
  rack.set_unit_params(values);
  hm::ProcessContext ctx;
  ctx.tempo = 124.0;
  ctx.playing = playing;
  hm::run_rack_bench(state, rack, values, ctx);
}

// mode, amount, threshold_db, ratio, attack_ms, release_ms, makeup_db, mix
void comp(benchmark::State& s) { run_unit_alone(s, 6, {0, 1, -18, 4, 10, 100, 3, 1}); }
void comp_three_band(benchmark::State& s) { run_unit_alone(s, 6, {1, 1, -18, 4, 10, 100, 3, 1}); }
// time_ms, sync, feedback, ping_pong, low_cut, high_cut, mix, diffusion, duck
void delay(benchmark::State& s) { run_unit_alone(s, 7, {350, 0, 0.6f, 1, 200, 6000, 0.4f, 0.5f, 0.3f}); }
// size, damping, predelay_ms, low_cut, width, mix
void reverb(benchmark::State& s) { run_unit_alone(s, 8, {0.7f, 0.4f, 20, 200, 1, 0.3f}); }
// decay_s, size, damping, amount, pitch, mod, freeze, predelay_ms, low_cut, mix
void shimmer(benchmark::State& s) { run_unit_alone(s, 9, {4, 0.7f, 0.3f, 0.5f, 0, 0.5f, 0, 20, 150, 0.4f}); }
// rate, pattern, depth, smooth, mix
void gate(benchmark::State& s) { run_unit_alone(s, 13, {13, 4, 1, 0.3f, 1}, true); }
// stop
void tape(benchmark::State& s) { run_unit_alone(s, 14, {0.5f}); }
// rate, shape, depth, smooth, mix, trigger
void pump(benchmark::State& s) { run_unit_alone(s, 16, {7, 0, 0.8f, 0.2f, 1, 0}, true); }

// rate_hz, depth_ms, delay_ms, feedback, mix
void chorus(benchmark::State& s) { run_unit_alone(s, 2, {0.8f, 3, 12, 0.2f, 0.5f}); }
void flanger(benchmark::State& s) { run_unit_alone(s, 4, {0.3f, 2, 1, -0.6f, 0.5f}); }
// rate_hz, depth, centre_hz, feedback, mix, stages
void phaser(benchmark::State& s) { run_unit_alone(s, 3, {0.5f, 0.7f, 900, 0.5f, 1, 8}); }
// amount, rate_hz, mix
void dimension(benchmark::State& s) { run_unit_alone(s, 10, {0.7f, 0.4f, 0.5f}); }
// shift_hz, mode, feedback, spread, mix
void shifter(benchmark::State& s) { run_unit_alone(s, 11, {120, 0, 0.4f, 0.5f, 0.5f}); }
// tune_st, chord, decay, damping, mix
void resonator(benchmark::State& s) { run_unit_alone(s, 12, {0, 3, 0.6f, 0.4f, 0.5f}); }

BENCHMARK(chorus);
BENCHMARK(flanger);
BENCHMARK(phaser);
BENCHMARK(dimension);
BENCHMARK(shifter);
BENCHMARK(resonator);
BENCHMARK(comp);
BENCHMARK(comp_three_band);
BENCHMARK(delay);
BENCHMARK(reverb);
BENCHMARK(shimmer);
BENCHMARK(gate);
BENCHMARK(tape);
BENCHMARK(pump);

}  // namespace

BENCHMARK_MAIN();
