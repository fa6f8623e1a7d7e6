// Druvon's editor at 1280 x 800 (CPU side of a frame, without the GPU): a kit of 48 pads on two
// mics, loaded, with four pads struck on every beat so that the pad lights and meters run. A
// frame should stay under 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/panels/editor_frame_cpu.h"
#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "engine/dsp/druvon/device/demo_kit.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"

namespace hm {
namespace {

// The generated two-mic kit's samples laid out over 48 pads: three banks of 16.
bool write_48_pad_kit(const std::filesystem::path& folder) {
  if (write_demo_kit(folder)) return false;
  static constexpr const char* kVoices[] = {"kick", "snare", "hat-closed", "hat-open", "tom-low", "tom-high", "crash", "ride"};
  std::string pads;
  for (int p = 0; p < 48; ++p) {
    const std::string stem = std::string("samples/") + kVoices[p % 8] + "-v1-";
    std::string rr;
    for (int r = 1; r <= 2; ++r)
      rr += std::string(r > 1 ? "," : "") + R"({"files":{"Close":")" + stem + std::to_string(r) + R"(-close.wav","Room":")" +
            stem + std::to_string(r) + R"(-room.wav"}})";
    pads += std::string(p ? "," : "") + R"({"note":)" + std::to_string(36 + p) + R"(,"name":"Pad )" +
            std::to_string(p + 1) + R"(","layers":[{"vel":[1,127],"rr":[)" + rr + "]}]}";
  }
  std::ofstream out(folder / "kit.json", std::ios::binary | std::ios::trunc);
  out << R"({"id":"bench-48","name":"Bench Forty-Eight","category":"acoustic","mics":["Close","Room"],)"
      << R"("mixes":[{"name":"Produced","about":"Glued.","bus":{"glue":0.4,"room":0.3}}],"pads":[)" << pads << "]}";
  return static_cast<bool>(out);
}

void BM_DruvonPanelFrameCpu(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "hm-druvon-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  setenv("QUORVANE_KITS_DIR", dir.c_str(), 1);
  if (!write_48_pad_kit(dir / "bench-48")) {
    state.SkipWithError("cannot write the kit");
    return;
  }
  std::string error;
  auto shot = OffscreenEditor::open("druvon", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  DruvonState kit;
  kit.kit = (dir / "bench-48").string();
  kit.kit_id = "bench-48";
  shot->link->set_offline(true);  // the kit is loaded before the first frame
  shot->link->replace_state_text(kit.to_json());
  const std::vector<std::uint8_t> keys = {36, 38, 42, 46};
  const std::vector<float> tick(768, 0.0f);
  for (int i = 0; i < 60; ++i) {
    shot->link->feed_audio(tick, tick, 120.0, true, keys);
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  }
  // The figure is only worth having for a kit in play.
  const auto request = kit_load_request(kit, 48000.0);
  if (!request || kit_job_status(kit_load_key(*request)).state != KitJobStatus::State::Ready) {
    state.SkipWithError("the kit did not load");
    return;
  }
  shot->editor->pending_events = {InputEvent::moved(640, 300)};
  time_editor_frames(state, *shot, 1280, 800, keys);
  unsetenv("QUORVANE_KITS_DIR");
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_DruvonPanelFrameCpu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
