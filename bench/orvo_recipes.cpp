// Factory wavetable generation: one frame per recipe kind and per kind of generator function,
// and every frame of the dearest table. The main thread builds a table while the host waits
// for the instance, so the dearest table must stay well under a host's patience (150 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/recipes/recipe_driver.h"

namespace {

using hm::Complex;

// One representative factory row per parametric kind, in the driver's order.
struct KindRow {
  const char* label;
  std::size_t index;
};
constexpr KindRow kKindRows[] = {
    {"additive", 86}, {"vocal", 103}, {"morph", 87},  {"comb", 89},  {"walk", 96},
    {"band", 154},    {"metal", 142}, {"organ", 148}, {"growl", 127}, {"fm", 126},
    {"sync", 66},     {"pd", 72},     {"fold", 69},   {"crush", 74}, {"chip", 159},
};

void frame(benchmark::State& state, std::size_t index) {
  std::vector<Complex> bins(1024);
  for (auto _ : state) {
    std::fill(bins.begin(), bins.end(), Complex{});
    hm::recipes::factory_frame_spectrum(index, 0.5f, bins);
    benchmark::DoNotOptimize(bins.data());
  }
}

// Three operators with feedback over 64 frames: the dearest row of the catalogue.
void heaviest_table(benchmark::State& state) {
  constexpr std::size_t kIndex = 126;  // "FM Roar"
  const std::size_t frames = hm::factory_table_facts(kIndex).frames;
  std::vector<Complex> bins(1024);
  for (auto _ : state) {
    for (std::size_t j = 0; j < frames; ++j) {
      std::fill(bins.begin(), bins.end(), Complex{});
      hm::recipes::factory_frame_spectrum(kIndex, hm::recipes::frame_position(j, frames), bins);
      benchmark::DoNotOptimize(bins.data());
    }
  }
}
BENCHMARK(heaviest_table)->Unit(benchmark::kMillisecond);

// Every frame of all 160 tables, as a first full browse of the table list costs.
void whole_catalogue(benchmark::State& state) {
  std::vector<Complex> bins(1024);
  for (auto _ : state) {
    for (std::size_t i = 0; i < hm::kFactoryTableCount; ++i) {
      const std::size_t frames = hm::factory_table_facts(i).frames;
      for (std::size_t j = 0; j < frames; ++j) {
        std::fill(bins.begin(), bins.end(), Complex{});
        hm::recipes::factory_frame_spectrum(i, hm::recipes::frame_position(j, frames), bins);
        benchmark::DoNotOptimize(bins.data());
      }
    }
  }
}
BENCHMARK(whole_catalogue)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool registered = [] {
  for (const KindRow& k : kKindRows)
    benchmark::RegisterBenchmark((std::string("kind_frame/") + k.label).c_str(), frame, k.index)
        ->Unit(benchmark::kMicrosecond);
  // Generator functions: a spectral row, a hash-phased spectral row, a drawn cycle, a fed-back cycle.
  for (auto [label, index] : {std::pair{"spectral", 13u}, std::pair{"hashed", 41u}, std::pair{"cycle", 34u},
                              std::pair{"feedback", 32u}})
    benchmark::RegisterBenchmark((std::string("function_frame/") + label).c_str(), frame, std::size_t{index})
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
