// Orvo's SYNTH view at 1280 x 800 with three 48-frame wavetables, chords held and an LFO moving
// the oscillators' positions and filter 1's cutoff (live frames and a live filter curve every
// frame): the thread's CPU time per frame (CPU side, without the GPU), which should stay under
// 3 ms.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "bench/panels/editor_frame_cpu.h"

namespace hm {
namespace {

void BM_OrvoSynthFrameCpu(benchmark::State& state) {
  std::string error;
  auto shot = OffscreenEditor::open("orvo", error);
  if (!shot) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Tables 105, 106 and 110 have 48 frames; the LFO drives the three positions (destinations 1,
  // 10 and 19) and filter 1's cutoff (33).
  const std::vector<std::pair<std::string, double>> patch = {
      {"osc1_table", 105}, {"osc2_table", 106}, {"osc3_table", 110}, {"osc2_on", 1},      {"osc3_on", 1},
      {"filter1_on", 1},   {"filter2_on", 1},   {"lfo1_rate", 3},    {"fx_delay_on", 1}, {"fx_reverb_on", 1},
      {"mod1_src", 5},     {"mod1_dst", 1},     {"mod1_amt", 0.4},   {"mod2_src", 5},    {"mod2_dst", 10},
      {"mod2_amt", 0.4},   {"mod3_src", 5},     {"mod3_dst", 19},    {"mod3_amt", 0.4},  {"mod4_src", 5},
      {"mod4_dst", 33},    {"mod4_amt", 0.3}};
  for (const auto& [name, value] : patch) shot->link->set_param(name, value);
  const std::vector<std::uint8_t> chord = {48, 55, 60, 64};
  const std::vector<float> start(24000, 0.0f);
  shot->link->feed_audio(start, start, 120.0, false, chord);
  shot->editor->pending_events = {InputEvent::moved(640, 700)};
  for (int i = 0; i < 10; ++i) build_editor_frame(*shot->editor, 1280, 800, 1.0f);
  time_editor_frames(state, *shot, 1280, 800);
}

BENCHMARK(BM_OrvoSynthFrameCpu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm
