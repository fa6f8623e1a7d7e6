// Snib's cut of a generated sung line (notes with attacks, vibrato, harmonics and a little
// breath) in notes mode, the default: 4 s at 48, 192 and 768 kHz and the longest range it cuts,
// 120 s at 48 kHz. per_audio_s is the time per second of audio cut.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/bench_noise.h"
#include "engine/dsp/snib/cutter.h"

namespace {

// Half-second notes on a looping melody: 10 ms attack, 60 ms release, 40 ms of silence between.
std::vector<float> sung_line(double seconds, double rate) {
  constexpr double kMelody[] = {196.0, 220.0, 246.94, 261.63, 293.66, 329.63, 261.63, 220.0};
  constexpr double kNote = 0.5, kGap = 0.04, kAttack = 0.01, kRelease = 0.06;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  const std::vector<float> breath = hm::bench_noise(frames, 7);
  std::vector<float> x(frames);
  double phase = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const auto note = static_cast<std::size_t>(t / kNote);
    const double in = t - static_cast<double>(note) * kNote;
    const double sung = kNote - kGap;
    double env = 0.0;
    if (in < kAttack) env = in / kAttack;
    else if (in < sung - kRelease) env = 1.0;
    else if (in < sung) env = (sung - in) / kRelease;
    const double vibrato = std::pow(2.0, 0.2 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
    phase += 2.0 * std::numbers::pi * kMelody[note % std::size(kMelody)] * vibrato / rate;
    double v = 0.0;
    for (int h = 1; h <= 5; ++h) v += std::sin(phase * h) / h;
    x[i] = static_cast<float>(0.3 * env * v) + 0.002f * breath[i];
  }
  return x;
}

void BM_SnibCut(benchmark::State& state) {
  const auto rate = static_cast<float>(state.range(0));
  const auto seconds = static_cast<double>(state.range(1));
  const std::vector<float> x = sung_line(seconds, rate);
  std::size_t slices = 0;
  for (auto _ : state) {
    const auto cut = hm::cut_recording(x, rate, hm::CutOptions{}, hm::kMaxCuts);
    slices = cut.size();
    benchmark::DoNotOptimize(cut.data());
  }
  state.counters["slices"] = static_cast<double>(slices);
  state.counters["per_audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * seconds,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnibCut)
    ->ArgNames({"rate", "seconds"})
    ->Args({48000, 4})
    ->Args({192000, 4})
    ->Args({768000, 4})
    ->Args({48000, 120})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
