// The three oscillator pictures of Orvo's SYNTH view over 48-frame tables (CPU side of a frame,
// without the GPU): kept meshes replayed, against every stack drawn and tessellated anew (the
// positions jumping between their ends). "ms_per_frame" is the cost of the three pictures.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>

#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/table_picture.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

void BM_OrvoOscillatorPictures(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  testing::ImGuiHarness ui({1280, 800});
  testing::FakeInstance inst("orvo");
  PanelEditorState editor;
  OrvoPanelState page;
  ModSnapshot snapshot;
  snapshot.valid = true;
  for (const char* n : {"osc1_table", "osc2_table", "osc3_table"}) inst.store_param(inst.index(n), 20);
  int frame = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    if (moving)
      for (const char* n : {"osc1_pos", "osc2_pos", "osc3_pos"}) inst.store_param(inst.index(n), frame % 2);
    ++frame;
    const auto t0 = std::chrono::steady_clock::now();
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      for (std::size_t osc = 0; osc < 3; ++osc) {
        const float x = 20.0f + 400.0f * static_cast<float>(osc);
        orvo_osc_picture(ctx, page, snapshot, {{x, 60}, {x + 380, 220}}, osc, orvo_colour::accent, true);
      }
    });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["ms_per_frame"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["rebuilds_per_frame"] =
      static_cast<double>(page.picture_cache.misses()) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_OrvoOscillatorPictures)->Arg(0)->Arg(1)->ArgNames({"moving"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
