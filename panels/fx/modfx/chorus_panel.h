#pragma once
// The chorus panel: both channels' modulated delay time over two LFO cycles around the base
// delay, the cycle length and pitch wobble in its header, and five knobs.
#include <imgui.h>

#include <string>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"

namespace hm {

// The delay axis: lo and hi at the plot's bottom and top, whole steps of `step` ms.
struct ChorusAxis {
  float lo = 0.0f;
  float hi = 1.0f;
  float step = 1.0f;
};

// [any-thread] The axis keeps the whole swing with some room, at least 1 ms either side.
ChorusAxis chorus_axis(float delay_ms, float depth_ms);
// [any-thread] A grid label: one decimal on a half-millisecond grid, none otherwise.
std::string chorus_grid_label(float value, float step);
// [any-thread] "1.25 s per cycle   ±26 cents", and "   feedback on" with feedback.
std::string chorus_note(double rate_hz, double depth_ms, double feedback);
// [any-thread] The plot inside the display.
Rect chorus_plot_rect(const Rect& display);

// [gui-thread]
void chorus_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
