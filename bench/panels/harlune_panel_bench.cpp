// The chord tool's editor at 1280 x 800 (CPU side of a frame, without the GPU), its full layout
// with three chords held on the trigger keys: pads glowing, the NOW PLAYING keyboard lit and the
// suggestions marked. A frame should stay under 2 ms; the key map is rebuilt only when the
// parameters or the state text change, so held chords cost drawing only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/panels/editor_frame_cpu.h"

namespace hm {
namespace {

void BM_HarlunePanelFrameCpu(benchmark::State& state) {
  std::string error;
  auto shot = OffscreenEditor::open("harlune", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<std::uint8_t> keys = {48, 52, 55};
  const std::vector<float> tick(768, 0.0f);
  shot->editor->pending_events = {InputEvent::moved(600, 300)};
  for (int i = 0; i < 10; ++i) {
    shot->link->feed_audio(tick, tick, 120.0, true, keys);
    build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  }
  time_editor_frames(state, *shot, 1280, 800, keys);
}

BENCHMARK(BM_HarlunePanelFrameCpu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
