// Whole Orvo wavetables: the dearest factory table with all 21 levels, as the main thread
// builds it while a host waits for the instance (budget 200 ms), and a full user table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/dsp/orvo/tables/user_build.h"
#include "engine/dsp/orvo/tables/wavetable.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/util/base64.h"

namespace {

// Three operators with feedback over 64 frames: the dearest row of the catalogue.
void heaviest_factory_table(benchmark::State& state) {
  constexpr std::size_t kIndex = 126;
  const std::size_t frames = hm::WavetableBank::factory_frames(kIndex);
  for (auto _ : state) {
    const auto table = hm::Wavetable::from_spectra(hm::factory_table_spectra(kIndex, frames));
    benchmark::DoNotOptimize(table->samples.data());
  }
}
BENCHMARK(heaviest_factory_table)->Unit(benchmark::kMillisecond);

// 32 frames of 1023 harmonics, the largest user table a state can carry.
void largest_user_table(benchmark::State& state) {
  hm::UserTable t;
  t.frames = 32;
  t.harm = 1023;
  std::vector<std::uint8_t> bytes(32 * 1023 * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
  t.data = hm::base64_encode(bytes);
  for (auto _ : state) {
    const auto table = hm::build_user_table(t);
    benchmark::DoNotOptimize(table->samples.data());
  }
}
BENCHMARK(largest_user_table)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
