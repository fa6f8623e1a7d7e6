// Pellum's editor at 1280 x 800 (CPU side of a frame, without the GPU): the generated six-string
// guitar loaded and played on every beat, so that the strings, frets and keys glow; and the same
// editor with its picker open over a library of 210 instruments. A frame should stay under 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/panels/editor_frame_cpu.h"
#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "engine/dsp/sampled/demo_instrument.h"
#include "engine/dsp/sampled/pellum_state.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// A library holding the guitar and `extra` more instruments that only list (their samples are
// missing).
bool write_library(const fs::path& library, int extra) {
  if (sampled::write_demo_instrument(library / "demo-guitar", sampled::DemoInstrument::guitar)) return false;
  std::ifstream in(library / "demo-guitar" / "instrument.json");
  const std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 0; i < extra; ++i) {
    std::string copy = manifest;
    for (auto [from, to] : {std::pair<std::string, std::string>{"Demo Guitar", "Guitar " + std::to_string(1000 + i)},
                            {"demo-guitar", "guitar-" + std::to_string(i)}})
      for (auto at = copy.find(from); at != std::string::npos; at = copy.find(from, at + to.size()))
        copy.replace(at, from.size(), to);
    const fs::path folder = library / ("guitar-" + std::to_string(i));
    fs::create_directories(folder);
    std::ofstream(folder / "instrument.json") << copy;
  }
  return true;
}

void run(benchmark::State& state, int extra, bool picker_open) {
  std::string tmpl = (fs::temp_directory_path() / "hm-pellum-bench-XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  setenv("QUORVANE_INSTRUMENTS_DIR", dir.c_str(), 1);
  if (!write_library(dir, extra)) {
    state.SkipWithError("cannot write the library");
    return;
  }
  std::string error;
  auto shot = OffscreenEditor::open("sampled", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  sampled::PellumState named;
  named.instrument = (dir / "demo-guitar").string();
  shot->link->set_offline(true);  // the instrument is loaded before the first frame
  shot->link->replace_state_text(named.to_json());
  const std::vector<std::uint8_t> keys = {40, 52, 59, 64, 67};
  const std::vector<float> tick(768, 0.0f);
  for (int i = 0; i < 200 && (i < 60 || shot->editor->jobs.running() > 0); ++i) {
    shot->link->feed_audio(tick, tick, 120.0, true, keys);
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  }
  if (picker_open) {
    // The picker box sits at the header's right, 236 wide, centred on y = 22.
    shot->editor->pending_events = {InputEvent::moved(1150, 22)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    shot->editor->pending_events = {InputEvent::press(1150, 22, PointerButton::primary, true)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    shot->editor->pending_events = {InputEvent::press(1150, 22, PointerButton::primary, false)};
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
    shot->editor->pending_events = {InputEvent::moved(1150, 300)};
  } else {
    shot->editor->pending_events = {InputEvent::moved(640, 300)};
  }
  time_editor_frames(state, *shot, 1280, 800, keys);
  unsetenv("QUORVANE_INSTRUMENTS_DIR");
  fs::remove_all(dir);
}

void BM_PellumPanelFrameCpu(benchmark::State& state) { run(state, 0, false); }
void BM_PellumPickerFrameCpu(benchmark::State& state) { run(state, 210, true); }

BENCHMARK(BM_PellumPanelFrameCpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PellumPickerFrameCpu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
