// Voltarn's rig chain pieces at 48 kHz: the cabinet alone with a 2048-tap response (it must run
// at least 200x real time), and what loading a standard capture costs off the audio thread
// (importing the file and matching its level over the built-in DI), then the device playing a
// standard capture rig.
#include <benchmark/benchmark.h>

#include <cmath>
#include <variant>
#include <vector>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/capture/capture_rig.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rig/cab_convolver.h"
#include "engine/dsp/voltarn/voltarn_device.h"
#include "engine/util/denormal_guard.h"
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

// The device playing a standard WaveNet capture rig (cabinet on) in host blocks of 1024 at 48 kHz:
// differing channels run two chains (at least 4x real time); identical channels run one after
// the first second (at least 8x).
void capture_rig_device(benchmark::State& state) {
  const bool identical = state.range(0) != 0;
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "linear");
  rig.nam = std::get<Capture>(read_nam_capture(test::standard_wavenet_nam(), "standard.nam"));
  VoltarnDevice d;
  d.prepare(48000, 1024);
  d.load_state(rig.to_json());
  constexpr std::size_t kBlock = 1024;
  std::vector<float> l(kBlock), r(kBlock);
  std::size_t pos = 0;
  auto fill = [&] {
    for (std::size_t i = 0; i < kBlock; ++i, ++pos) {
      l[i] = 0.2f * static_cast<float>(std::sin(0.031 * static_cast<double>(pos)));
      r[i] = identical ? l[i] : 0.2f * static_cast<float>(std::sin(0.017 * static_cast<double>(pos)));
    }
  };
  const hm::DenormalGuard flushed;  // as the shell runs every process call
  for (int i = 0; i < 50; ++i) {  // past the first second, so identical channels run as one
    fill();
    d.process(l, r, {});
  }
  for (auto _ : state) {
    fill();
    d.process(l, r, {});
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(capture_rig_device)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
