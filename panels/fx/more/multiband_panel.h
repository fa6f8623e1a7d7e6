#pragma once
// Panel of the multiband compressor: input and output spectra over a log frequency axis, the
// three bands with their reduction, draggable thresholds and crossovers, and a knob strip per
// band. GUI thread; the two spectrum analysers live in the effect panels' state.
#include <imgui.h>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The number of spectrum columns for a display width: half of it, 64 .. 640.
std::size_t multiband_spectrum_columns(float width);
// [any-thread] A band's threshold line height: 0 dB at top + 30, -60 dB at bottom - 16.
float multiband_threshold_y(double db, float top, float bottom);

// [gui-thread]
void multiband_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);

}  // namespace hm
