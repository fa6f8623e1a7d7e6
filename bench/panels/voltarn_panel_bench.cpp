// Voltarn's editor at 1280 x 800 (CPU side of a frame, without the GPU): a learned rig with its
// report, learn curves and limits, and 200 user rigs listed under it. A frame should stay well
// under 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/panels/editor_frame_cpu.h"
#include "engine/dsp/voltarn/rig/voicings.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "engine/presets/user_presets.h"
#include "panels/voltarn/voltarn_fixtures.h"

namespace hm {
namespace {

void BM_VoltarnPanelFrameCpu(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "hm-voltarn-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
  voltarn::Rig learned = voltarn::Rig::from_voicing(voltarn::RigInstrument::guitar, "crunch");
  learned.name = "Song A lead";
  learned.report = testing::sample_report(83, 0.62, 5);
  for (int i = 0; i < 200; ++i) {
    voltarn::Rig rig = learned;
    rig.name = "User rig " + std::to_string(i);
    save_user_preset({.name = rig.name, .type = "voltarn", .category = "guitar", .state = rig.to_json()});
  }
  std::string error;
  auto shot = OffscreenEditor::open("voltarn", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  shot->link->replace_state_text(learned.to_json());
  // Until the rig list has been read and shown.
  for (int i = 0; i < 200; ++i) {
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    if (i > 2 && shot->editor->jobs.running() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int i = 0; i < 5; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  time_editor_frames(state, *shot, 1280, 800);
  unsetenv("QUORVANE_SETTINGS_DIR");
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_VoltarnPanelFrameCpu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
