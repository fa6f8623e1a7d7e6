// Orvo's editor at 1280 x 800, its header alone and with PRESETS open over the 317 factory
// presets and 300 user presets (CPU side of a frame, without the GPU): the thread's CPU time per
// frame, which should stay under 3 ms. The list is built when the page opens; a frame reads no file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <imgui.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "engine/presets/user_presets.h"

namespace hm {
namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_OrvoPresetsFrameCpu(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "hm-orvo-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
  for (int i = 0; i < 300; ++i)
    save_user_preset({.name = "User sound " + std::to_string(i), .type = "orvo", .category = i % 2 ? "pad" : "",
                      .about = "a saved sound", .tags = {"warm", "bench"}});
  std::string error;
  auto shot = OffscreenEditor::open("orvo", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<float> tick(768, 0.0f);
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  if (state.range(0) != 0) {  // the preset name box opens the page; the pointer then rests over the list
    shot->editor->pending_events = {InputEvent::moved(260, 28), InputEvent::press(260, 28, PointerButton::primary, true)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    shot->editor->pending_events = {InputEvent::press(260, 28, PointerButton::primary, false)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  }
  shot->editor->pending_events = {InputEvent::moved(500, 300)};
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  double seconds = 0.0;
  int vertices = 0;
  for (auto _ : state) {
    shot->link->feed_audio(tick, tick);
    const double t0 = thread_cpu_seconds();
    const ImDrawData* data = build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    seconds += thread_cpu_seconds() - t0;
    vertices = data ? data->TotalVtxCount : 0;
  }
  state.counters["cpu_ms_per_frame"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["vertices"] = vertices;
  unsetenv("QUORVANE_SETTINGS_DIR");
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_OrvoPresetsFrameCpu)->Arg(0)->Arg(1)->ArgNames({"presets"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
