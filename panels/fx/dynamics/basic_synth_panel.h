#pragma once
// The Basic Synth's panel: the oscillator (its wave, or the live output once it sounds), the
// amplitude envelope with its level, and the low-pass with one handle for cutoff and
// resonance, over seven knobs.
#include <imgui.h>

#include <cstddef>
#include <span>
#include <vector>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"

namespace hm {

// [any-thread] One point of the drawn wave (0 saw, 1 square, 2 sine, else triangle) at
// t = 0..1 across two cycles, -1..1.
float synth_wave_value(int wave, float t);
// [any-thread] The envelope curve's 51 points with x in milliseconds and y as a level 0..1.
std::vector<ImVec2> synth_envelope_points(float attack, float decay, float sustain, float release);
// [any-thread] Where the trace starts: the first rising zero crossing in 1..1023, else 0.
std::size_t synth_trigger_index(std::span<const float> samples);

// [gui-thread]
void basic_synth_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
