// Voltarn's model limits (rigdata/model_limits.h) put to the test on one core: the hostile
// captures they refuse and how quickly, and the heaviest WaveNet, LSTM and learned networks they
// accept, found by search from growing layouts: what importing (`read_nam_capture`), rebuilding the
// device (`load_state`), the level match of a `.nam` load (`Rig::from_capture`) and switching the
// cabinet after it (`voltarn_load` with "cab" alone, run at once by the panel) cost, and the
// real-time factor of the model's step at 48 and at 96 kHz (`realtime_96k` must stay above 2).
#include <benchmark/benchmark.h>

#include <functional>
#include <variant>
#include <vector>

#include "bench/voltarn_models.h"
#include "engine/commands/voltarn.h"
#include "engine/device/params.h"
#include "engine/dsp/voltarn/capture/capture_rig.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rows.h"
#include "engine/dsp/voltarn/voltarn_device.h"

namespace {

using namespace hm::voltarn;
using test::ArraySpec;

bool accepted(const std::string& nam) { return std::holds_alternative<Capture>(read_nam_capture(nam, "limits.nam")); }

// The largest n in [lo, hi] for which `fits` holds, `fits(lo)` being true.
std::size_t largest(std::size_t lo, std::size_t hi, const std::function<bool(std::size_t)>& fits) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

std::vector<std::uint64_t> standard_dilations(std::size_t n) {
  std::vector<std::uint64_t> d;
  for (std::size_t i = 0; i < n; ++i) d.push_back(std::uint64_t{1} << (i % 10));
  return d;
}

// The standard layout with as many layers in its first array as the step allows.
const std::string& heaviest_wavenet() {
  static const std::string nam = [] {
    auto of = [](std::size_t n) {
      auto arrays = test::standard_arrays();
      arrays[0].dilations = standard_dilations(n);
      return test::wavenet_nam(arrays);
    };
    return of(largest(1, 200, [&](std::size_t n) { return accepted(of(n)); }));
  }();
  return nam;
}

// The standard layout whose last layer of the first array reaches as far back as a load allows.
const std::string& farthest_wavenet() {
  static const std::string nam = [] {
    auto of = [](std::size_t d) {
      auto arrays = test::standard_arrays();
      arrays[0].dilations.back() = d;
      return test::wavenet_nam(arrays);
    };
    return of(largest(512, 65536, [&](std::size_t d) { return accepted(of(d)); }));
  }();
  return nam;
}

// One LSTM layer as wide as the step allows at 48 kHz; at 96 kHz its warm-up doubles.
const std::string& heaviest_lstm(double rate) {
  static std::string at[2];
  std::string& nam = at[rate > 48000 ? 1 : 0];
  if (nam.empty())
    nam = test::lstm_nam(1, largest(1, 512, [&](std::size_t h) { return accepted(test::lstm_nam(1, h, rate)); }), rate);
  return nam;
}

// The widest network of a kind whose record decodes: a gru, or a tcn of kernel 3 over
// dilations 1 .. 256.
const Learned& widest_learned(LearnedKind kind) {
  static std::optional<Learned> at[2];
  auto& l = at[static_cast<int>(kind)];
  if (!l) {
    auto arch = [&](std::size_t w) {
      if (kind == LearnedKind::gru) return Arch{kind, 2, w, 0, {}};
      return Arch{kind, 2, w, 3, {1, 2, 4, 8, 16, 32, 64, 128, 256}};
    };
    const std::size_t w =
        largest(1, 64, [&](std::size_t n) { return decode_learned(bench::learned_record(arch(n))).has_value(); });
    l = bench::learned_record(arch(w));
  }
  return *l;
}

std::string learned_rig(const Learned& l) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "clean");
  rig.learned = l;
  return rig.to_json();
}

std::string capture_rig(const std::string& nam) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "linear");
  rig.nam = std::get<Capture>(read_nam_capture(nam, "limits.nam"));
  return rig.to_json();
}

void refuse(benchmark::State& state) {
  const auto nams = test::hostile_nams();
  const std::string& nam = nams[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    auto r = read_nam_capture(nam, "hostile.nam");
    if (!std::holds_alternative<std::string>(r)) state.SkipWithError("accepted");
  }
  state.counters["file_kb"] = static_cast<double>(nam.size()) / 1024.0;
}
BENCHMARK(refuse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The widest tcn of the record's ranges that the former limits let through: 7 layers of 64 by
// kernel 8 reaching 4096 samples apart.
void refuse_learned_tcn(benchmark::State& state) {
  const Learned l = bench::learned_record({LearnedKind::tcn, 2, 64, 8, std::vector<std::uint64_t>(7, 4096)});
  for (auto _ : state)
    if (decode_learned(l)) state.SkipWithError("accepted");
}
BENCHMARK(refuse_learned_tcn)->Unit(benchmark::kMillisecond);

const std::string& capture_of(int which) {
  switch (which) {
    case 0: return heaviest_wavenet();
    case 1: return farthest_wavenet();
    case 2: return heaviest_lstm(48000);
    case 3: return heaviest_lstm(96000);
    default: {
      static const std::string standard = test::standard_wavenet_nam();
      return standard;
    }
  }
}

// 0 the heaviest WaveNet step, 1 the farthest-reaching WaveNet, 2 the widest LSTM at 48 kHz,
// 3 the widest LSTM at 96 kHz, and 4 the standard capture for reference: a busy machine slows
// them all alike.
void import_capture(benchmark::State& state) {
  const std::string& nam = capture_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(read_nam_capture(nam, "heaviest.nam"));
  const auto c = std::get<Capture>(read_nam_capture(nam, "heaviest.nam"));
  state.SetLabel(nam_model_summary(c));
}
BENCHMARK(import_capture)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

void rebuild_with(benchmark::State& state, const std::string& rig) {
  for (auto _ : state) {
    VoltarnDevice d;
    d.prepare(48000, 1024);
    d.load_state(rig);
    benchmark::DoNotOptimize(d.latency());
  }
}

void rebuild_capture(benchmark::State& state) {
  rebuild_with(state, capture_rig(capture_of(static_cast<int>(state.range(0)))));
}
BENCHMARK(rebuild_capture)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

void rebuild_learned(benchmark::State& state) {
  rebuild_with(state, learned_rig(widest_learned(static_cast<LearnedKind>(state.range(0)))));
}
BENCHMARK(rebuild_learned)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A `.nam` load's level match: the built-in DI (about 15 s at 48 kHz) through the capture rig with
// the cabinet and without, side by side on two helper threads (so the CPU column shows little).
void level_match(benchmark::State& state) {
  const std::string& nam = capture_of(static_cast<int>(state.range(0)));
  const auto c = std::get<Capture>(read_nam_capture(nam, "heaviest.nam"));
  for (auto _ : state) benchmark::DoNotOptimize(Rig::from_capture(c, RigInstrument::guitar, CabChoice::automatic));
}
BENCHMARK(level_match)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

// The panel's cabinet cell after a `.nam` load: `voltarn_load` with "cab" alone, on and off in
// turn, on the editor thread. It must answer within a frame or two (50 ms).
void cab_switch(benchmark::State& state) {
  const std::string& nam = capture_of(static_cast<int>(state.range(0)));
  hm::CommandContext ctx;
  ctx.device = "voltarn";
  ctx.params = hm::default_param_map(hm::voltarn_info.params);
  ctx.state = Rig::from_capture(std::get<Capture>(read_nam_capture(nam, "heaviest.nam")), RigInstrument::guitar,
                                CabChoice::on)
                  .to_json();
  bool on = true;
  for (auto _ : state) {
    on = !on;
    const auto r = hm::run_voltarn_command("voltarn_load", hm::Json{{"cab", on}}, ctx);
    if (!r.is_value()) state.SkipWithError(r.error_text().c_str());
  }
  state.SetLabel(nam_model_summary(std::get<Capture>(read_nam_capture(nam, "heaviest.nam"))));
}
BENCHMARK(cab_switch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2);

void rates(benchmark::State& state) {
  state.counters["realtime_48k"] = bench::realtime(state, 48000);
  state.counters["realtime_96k"] = bench::realtime(state, 96000);
}

void play_capture(benchmark::State& state) {
  const auto& nam = capture_of(static_cast<int>(state.range(0)));
  auto model = std::get<NamModel>(build_nam_model(std::get<Capture>(read_nam_capture(nam, "x.nam"))));
  bench::play(state, model);
  rates(state);
}
BENCHMARK(play_capture)->DenseRange(0, 4);

void play_learned(benchmark::State& state) {
  auto net = build_learned_net(*decode_learned(widest_learned(static_cast<LearnedKind>(state.range(0)))));
  state.SetLabel("width " + std::to_string(net.width));
  bench::play(state, net);
  rates(state);
}
BENCHMARK(play_learned)->DenseRange(0, 1);

}  // namespace

BENCHMARK_MAIN();
