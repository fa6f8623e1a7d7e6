#pragma once
// Panels of the classic compressors (FET, opto, bus) and the clipper, drawn in the compressor
// columns of the kit. GUI thread only; each registers itself with the effect-panel entry. Only
// the clipper keeps state between frames, its displayed input level.
#include <imgui.h>

#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/kit/compressor_columns.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The FET colour bar's fill, amber to red as the amount rises.
Rgba fet_colour_fill(float amount);
// [any-thread] The FET colour word for an amount.
std::string_view fet_colour_word(float amount);
// [any-thread] The bus threshold line's height on a graph from g0 (+6 dB) to g1 (-48 dB).
float bus_threshold_y(double threshold_db, float g0, float g1);

// [any-thread] The clipper's static curve for an input amplitude, a linear ceiling and a shape.
double clipper_curve(double x, double ceiling, double shape);
// [any-thread] The shape knob's text: "hard", "soft" or a whole percent.
std::string clipper_shape_text(double shape);

// What the clipper panel keeps between frames.
struct ClipperPanelState {
  float level = 0.0f;  // the displayed input level: up at once, down by 12 % of the gap
};

// [gui-thread]
void fet_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);
// [gui-thread]
void opto_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);
// [gui-thread]
void bus_comp_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);
// [gui-thread] Keeps the displayed input level in its `ClipperPanelState`.
void clipper_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);

}  // namespace hm
