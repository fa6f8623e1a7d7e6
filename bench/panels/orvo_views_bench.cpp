// Orvo's editor at 1280 x 800 showing the FX view (four effects on) or the MOD view with all 32
// modulation rows, while notes play (CPU side of a frame, without the GPU): the thread's CPU time
// per frame, which should stay under 3 ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"

namespace hm {
namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_OrvoViewFrameCpu(benchmark::State& state) {
  std::string error;
  auto shot = OffscreenEditor::open("orvo", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  DeviceEditorLink& link = *shot->link;
  for (int s = 1; s <= 32; ++s) {
    const std::string n = "mod" + std::to_string(s);
    link.set_param(n + "_src", 1 + (s - 1) % 22);
    link.set_param(n + "_dst", s * 4);
    link.set_param(n + "_amt", s % 2 ? 0.3 : -0.2);
    link.set_param(n + "_via", s % 3 ? 0 : 12);
  }
  for (const char* fx : {"fx_dist_on", "fx_chorus_on", "fx_delay_on", "fx_reverb_on"}) link.set_param(fx, 1);
  link.set_param("lfo1_shape", 7);
  const std::vector<float> tick(768, 0.0f);
  const std::vector<std::uint8_t> keys = {60, 64, 67};
  link.feed_audio(tick, tick, 120.0, true, keys);
  build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  const float tab_x = state.range(0) == 1 ? 653.0f : 725.0f;  // the MOD or FX tab of the header
  shot->editor->pending_events = {InputEvent::moved(tab_x, 28), InputEvent::press(tab_x, 28, PointerButton::primary, true)};
  build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  shot->editor->pending_events = {InputEvent::press(tab_x, 28, PointerButton::primary, false)};
  build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  shot->editor->pending_events = {InputEvent::moved(900, 300)};
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  double seconds = 0.0;
  int vertices = 0;
  for (auto _ : state) {
    link.feed_audio(tick, tick, 120.0, true, keys);
    const double t0 = thread_cpu_seconds();
    const ImDrawData* data = build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    seconds += thread_cpu_seconds() - t0;
    vertices = data ? data->TotalVtxCount : 0;
  }
  state.counters["cpu_ms_per_frame"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["vertices"] = vertices;
}

BENCHMARK(BM_OrvoViewFrameCpu)->Arg(1)->Arg(2)->ArgNames({"view"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
