// Orvo's editor at 1280 x 800 (CPU side of a frame, without the GPU): its header alone and with
// PRESETS open over the 317 factory presets and 300 user presets; the FX view with four effects
// on and the MOD view with all 32 modulation rows while notes play. The thread's CPU time per
// frame should stay under 3 ms. The preset list is built when the page opens; a frame reads no file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "bench/panels/editor_frame_cpu.h"
#include "engine/presets/user_presets.h"

namespace hm {
namespace {

// A click on the header at x, as the pointer does it.
void click_header(OffscreenEditor& shot, float x) {
  shot.editor->pending_events = {InputEvent::moved(x, 28), InputEvent::press(x, 28, PointerButton::primary, true)};
  build_editor_frame(*shot.editor, 1280, 800, 1.0f);
  shot.editor->pending_events = {InputEvent::press(x, 28, PointerButton::primary, false)};
  build_editor_frame(*shot.editor, 1280, 800, 1.0f);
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
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  if (state.range(0) != 0) {  // the preset name box opens the page; the pointer then rests over the list
    click_header(*shot, 260);
  }
  shot->editor->pending_events = {InputEvent::moved(500, 300)};
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  time_editor_frames(state, *shot, 1280, 800);
  unsetenv("QUORVANE_SETTINGS_DIR");
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_OrvoPresetsFrameCpu)->Arg(0)->Arg(1)->ArgNames({"presets"})->Unit(benchmark::kMillisecond);

// view 1 MOD, 2 FX.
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
  build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  click_header(*shot, state.range(0) == 1 ? 653.0f : 725.0f);  // the MOD or the FX tab
  shot->editor->pending_events = {InputEvent::moved(900, 300)};
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  static constexpr std::uint8_t keys[] = {60, 64, 67};
  time_editor_frames(state, *shot, 1280, 800, keys);
}

BENCHMARK(BM_OrvoViewFrameCpu)->Arg(1)->Arg(2)->ArgNames({"view"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
