#pragma once
// Panels of the built-in dynamics devices (compressor, gate, de-esser, limiter). All run on the
// GUI thread once per editor frame and keep no state of their own; drag states live in the
// toolkit's per-widget memory. Each registers itself with the effect-panel entry.
#include <imgui.h>

#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/kit/control_rows.h"
#include "panels/kit/effect_panel.h"
#include "panels/kit/traces.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [gui-thread]
void compressor_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);
// [gui-thread]
void deesser_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);
// [gui-thread]
void gate_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);
// [gui-thread]
void limiter_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);

// The compressor's static curve as drawn (its gain computer without the range):
// out(in) = in - reduction + make-up. [any-thread]
double compressor_curve_out(double in_db, double threshold_db, double ratio, double knee_db, double makeup_db);
// [any-thread] The ratio that puts the curve at +3 dB input where the handle was dragged: the
// rise from the threshold moved by the vertical travel, between ratio 1 and 20.
double ratio_drag_value(double start_ratio, double threshold_db, float dy, float px_per_db);
// [any-thread] The de-esser split's share of the display width on its 200 Hz .. 22 kHz axis.
float deesser_split_share(double freq_hz);
// [any-thread] The gate's OPEN pill: meters live from a running device and under 1 dB of attenuation.
bool gate_shows_open(bool live, bool running, float attenuation_db);
// [any-thread] A true-peak readout turns red more than 0.3 dB over the ceiling.
bool true_peak_over_ceiling(float true_peak_db, double ceiling_db);
// [any-thread] The limiter readout text: "{:.1} {unit}" when live and at least -90, else a dash.
std::string limiter_readout_text(float value, std::string_view unit, bool live);

}  // namespace hm
