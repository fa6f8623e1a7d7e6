#pragma once
// The amp's panel: GAIN STAGES (one transfer-curve box per saturating stage of the model, lit
// by the live drive) beside TONE (the output spectrum under the tone-stack response, and
// through the cabinet when it is on), above the model selector, cabinet toggle and six knobs.
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The model index: rounded half away from zero, 0..2, NaN as 0.
int amp_model_index(double model);
// [any-thread] Gain stages of a model: 1 clean, 2 crunch, 3 high gain.
int amp_stage_count(int model);
// [any-thread] The transfer function of stage 0 ("V1"), 1 ("V2") or 2 ("CLIP").
float amp_stage_curve(int stage, float x);
// [any-thread] The drive glow after one frame: up at once, down by 8 % of the gap.
float next_drive_glow(float glow, float drive);
// [any-thread] Half the input span of a stage's lit part for the glow and model.
float amp_driven_extent(int stage, float glow, int model);
// [any-thread] The tone card's y of a response value: +30 to -60 dB kept, 24 dB per 0.4 of
// the card's height around the zero line.
float amp_curve_y(float db, float zero_y, float card_height);
// [any-thread] "x16 into V1": the preamp gain as a factor.
std::string amp_gain_note(double gain_db);
// [any-thread] "in -12 dB   out -6 dB".
std::string amp_levels_note(float in_db, float out_db);

struct AmpLayout {
  Rect display, card;  // from the knob card layout
  Rect stages, tone;   // the GAIN STAGES and TONE cards
  float knob_size = 0;
  bool wide = false;
  Rect model, cab;                // the model selector and the cabinet toggle
  std::array<ImVec2, 6> knobs{};  // knob centres
};
// [any-thread] Where everything of the panel goes, from the knob card layout's answer.
AmpLayout amp_layout(const Rect& display, const Rect& card, float knob_size, bool wide);

// What the amp panel keeps between frames.
struct AmpPanelState {
  float drive_glow = 0.0f;  // the smoothed live drive that lights the stage curves
};

// [gui-thread] Draws the whole panel of the amp; keeps its `AmpPanelState`.
void amp_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
