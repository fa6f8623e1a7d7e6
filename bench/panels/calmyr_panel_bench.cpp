// Calmyr's editor at 1280 x 800 (CPU side of a frame, without the GPU): the full layout with a
// sequence running, each frame after 16 ms of new audio, and the PRESETS page over 200 user
// presets. A frame should stay well under 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "engine/presets/user_presets.h"

namespace hm {
namespace {

void BM_CalmyrPanelFrameCpu(benchmark::State& state) {
  const bool presets = state.range(0) != 0;
  std::string tmpl = (std::filesystem::temp_directory_path() / "hm-calmyr-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
  if (presets)
    for (int i = 0; i < 200; ++i)
      save_user_preset({.name = "User sound " + std::to_string(i), .type = "calmyr", .about = "a saved sound",
                        .tags = {"warm", "bench"}});
  std::string error;
  auto shot = OffscreenEditor::open("calmyr", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  shot->link->set_param("seq_on", 1.0);
  const std::vector<float> tick(768, 0.0f);
  const std::vector<std::uint8_t> keys = {60};
  const auto feed = [&] { shot->link->feed_audio(tick, tick, 120.0, true, keys); };
  for (int i = 0; i < 30; ++i) {
    feed();
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  }
  if (presets) {  // the preset field opens the page
    shot->editor->pending_events = {InputEvent::moved(300, 27), InputEvent::press(300, 27, PointerButton::primary, true)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    shot->editor->pending_events = {InputEvent::press(300, 27, PointerButton::primary, false)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    shot->editor->pending_events = {InputEvent::moved(5, 5)};
  }
  double seconds = 0.0;
  for (auto _ : state) {
    feed();
    const auto t0 = std::chrono::steady_clock::now();
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["ms_per_frame"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  unsetenv("QUORVANE_SETTINGS_DIR");
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_CalmyrPanelFrameCpu)->Arg(0)->Arg(1)->ArgNames({"presets"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
