// Sothren's panel while audio streams: each frame follows 16 ms of new audio, so both spectrum
// analysers transform their taps and the cut curve moves, as in a playing host. The figure
// "budget_x" is how many such frames fit into the 16 ms tick (CPU side, without the GPU).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"

namespace hm {
namespace {

void BM_SothrenPanelLiveFrameCpu(benchmark::State& state) {
  std::string error;
  auto shot = OffscreenEditor::open("resonance", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  // 16 ms of a 150 Hz tone with a ringing 3 kHz partial, fed again before every frame.
  std::vector<float> tick(768);
  for (std::size_t i = 0; i < tick.size(); ++i) {
    double v = 0.0;
    for (int k = 1; k <= 40; ++k)
      v += (k == 20 ? 16.0 : 1.0) / k * std::sin(2.0 * std::numbers::pi * 150.0 * k * static_cast<double>(i) / 48000.0);
    tick[i] = static_cast<float>(0.05 * v);
  }
  const auto width = static_cast<float>(state.range(0));
  for (int i = 0; i < 60; ++i) {
    shot->link->feed_audio(tick, tick);
    build_editor_frame(*shot->editor, width, 640, 1.0f);
  }
  double seconds = 0.0;
  for (auto _ : state) {
    shot->link->feed_audio(tick, tick);
    const auto t0 = std::chrono::steady_clock::now();
    build_editor_frame(*shot->editor, width, 640, 1.0f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double per_frame = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = per_frame * 1e3;
  state.counters["budget_x"] = 0.016 / per_frame;
}

BENCHMARK(BM_SothrenPanelLiveFrameCpu)->Arg(1040)->Arg(700)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
