// Voltarn's rig chain pieces at 48 kHz: the cabinet alone with a 2048-tap response (it must run
// at least 200x real time), and what loading a standard capture costs off the audio thread
// (importing the file and matching its level over the built-in DI).
#include <benchmark/benchmark.h>

#include <variant>
#include <vector>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/capture/capture_rig.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rig/cab_convolver.h"
#include "tests/engine/dsp/voltarn/nam_fixtures.h"

namespace {

using namespace hm::voltarn;

void cabinet_2048(benchmark::State& state) {
  constexpr std::size_t kBlock = 512;
  CabConvolver cab;
  const auto ir = build_cab_ir(stock_cab_curve(RigInstrument::bass), 48000, 2048);
  cab.reserve(ir.size());
  cab.set(ir);
  std::vector<float> x(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) x[i] = static_cast<float>((i * 29) % 97) / 97.0f - 0.5f;
  for (auto _ : state) {
    float acc = 0;
    for (float v : x) acc += cab.step(v);
    benchmark::DoNotOptimize(acc);
  }
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(cabinet_2048);

void capture_load_standard(benchmark::State& state) {
  const std::string nam = test::standard_wavenet_nam();
  for (auto _ : state) {
    auto capture = std::get<Capture>(read_nam_capture(nam, "standard.nam"));
    auto rig = Rig::from_capture(std::move(capture), RigInstrument::guitar, CabChoice::automatic);
    benchmark::DoNotOptimize(rig.level_db);
  }
}
BENCHMARK(capture_load_standard)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
