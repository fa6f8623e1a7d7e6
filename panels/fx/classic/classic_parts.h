#pragma once
// Small pieces the classic panels draw alike: a column's main knob and an 8 px readout bar.
#include <imgui.h>

#include <string_view>

#include "panels/widgets/panel_ctx.h"
#include "panels/wx/draw.h"

namespace hm {

// [gui-thread] The column's knob, centred and raised by 14 px, with its label 12 px below the
// column's top.
void column_knob(PanelCtx& ctx, ImDrawList* dl, const Rect& column, float size, std::string_view name,
                 std::string_view caption, std::string_view label, Rgba accent);
// [gui-thread] An 8 px bar on the dark track: its left part of `amount` (0..1) filled when
// above 0.01.
void readout_bar(ImDrawList* dl, const Rect& bar, float amount, Rgba fill);

}  // namespace hm
