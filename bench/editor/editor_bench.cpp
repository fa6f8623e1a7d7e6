// Time per editor frame of Sothren at its default size, 1040 x 640 points, after a second of
// noise went through the device (so its spectrum and cut curves have something to show).
// "budget_x" is how many such frames fit into the 16 ms tick (the frame's real-time factor):
// above 1 keeps up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"

namespace hm {
namespace {

template <class F>
void run(benchmark::State& state, F&& one_frame) {
  std::string error;
  auto shot = OffscreenEditor::open("resonance", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<float> noise(48000);
  std::uint32_t seed = 1;
  for (float& v : noise) v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
  shot->link->feed_audio(noise, noise);
  for (int i = 0; i < 3; ++i) one_frame(*shot);  // the first frames bake and upload the fonts
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    one_frame(*shot);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double per_frame = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = per_frame * 1e3;
  state.counters["budget_x"] = 0.016 / per_frame;
}

// Building the frame on the CPU: input, services, panel, footer, tessellation.
void BM_EditorFrameCpu(benchmark::State& state) {
  run(state, [](OffscreenEditor& e) { build_editor_frame(*e.editor, 1040, 640, 1.0f); });
}

// The whole frame, drawn with OpenGL and waited for (llvmpipe where there is no GPU).
void BM_EditorFrameDrawn(benchmark::State& state) {
  run(state, [](OffscreenEditor& e) { e.frame(1040, 640, 1.0); });
}

BENCHMARK(BM_EditorFrameCpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
