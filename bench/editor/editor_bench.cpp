// Time per editor frame of Sothren and of the EQ at 1040 x 640 points, after a second of noise
// went through the device (so spectra, cut curves and dynamic bands have something to show);
// the EQ runs all 24 bands, a third of them dynamic and a few on one side, with new audio
// before every frame.
// "budget_x" is how many such frames fit into the 16 ms tick (the frame's real-time factor):
// above 1 keeps up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <cstdint>
#include <span>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"

namespace hm {
namespace {

// Every EQ band on: cuts at the ends, shelves, a tilt, bells between, every third one dynamic.
void eq_bands(DeviceEditorLink& link) {
  constexpr int kTypes[24] = {3, 1, 0, 0, 0, 5, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 0, 0, 4};
  for (int b = 1; b <= 24; ++b) {
    const std::string p = "b" + std::to_string(b) + "_";
    link.set_param(p + "on", 1);
    link.set_param(p + "type", kTypes[b - 1]);
    link.set_param(p + "freq", 25.0 * std::pow(1.33, b));
    link.set_param(p + "gain", b % 2 ? 3 : -4);
    link.set_param(p + "place", b % 7 == 0 ? 3 : b % 11 == 0 ? 4 : 0);
    link.set_param(p + "dyn_thresh", -40);
    link.set_param(p + "dyn_range", b % 3 == 0 ? -6 : 0);
  }
}

// `live`: a frame's worth of new noise reaches the device before each frame (untimed), so the
// spectra are analysed anew every frame as in a playing host.
template <class F>
void run(benchmark::State& state, const char* id, F&& one_frame, bool live = false) {
  std::string error;
  auto shot = OffscreenEditor::open(id, error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (std::string_view(id) == "eq") eq_bands(*shot->link);
  std::vector<float> noise(48000);
  std::uint32_t seed = 1;
  for (float& v : noise) v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
  shot->link->feed_audio(noise, noise);
  for (int i = 0; i < 3; ++i) one_frame(*shot);  // the first frames bake and upload the fonts
  double seconds = 0.0;
  std::size_t at = 0;
  for (auto _ : state) {
    if (live) {
      const std::span<const float> block(noise.data() + at, 800);
      shot->link->feed_audio(block, block);
      at = (at + 800) % (noise.size() - 800);
    }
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
  run(state, "resonance", [](OffscreenEditor& e) { build_editor_frame(*e.editor, 1040, 640, 1.0f); });
}

// The same for the EQ panel: 24 band curves, the summed curves and both spectra each frame.
void BM_EqEditorFrameCpu(benchmark::State& state) {
  run(state, "eq", [](OffscreenEditor& e) { build_editor_frame(*e.editor, 1040, 640, 1.0f); }, true);
}

// The whole frame, drawn with OpenGL and waited for (llvmpipe where there is no GPU).
void BM_EditorFrameDrawn(benchmark::State& state) {
  run(state, "resonance", [](OffscreenEditor& e) { e.frame(1040, 640, 1.0); });
}

BENCHMARK(BM_EditorFrameCpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqEditorFrameCpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
