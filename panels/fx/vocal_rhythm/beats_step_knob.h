#pragma once
// A knob that steps through a list of note lengths in beats; the values it sends are the
// list's own, exactly.
#include <span>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [gui-thread] Answers the value shown. `lengths` ascending; 22 px of travel per entry (60 px
// with Shift).
double beats_step_knob(PanelCtx& ctx, float x, float y, float size, const CommandContext& command,
                       std::string_view name, std::string_view caption, std::span<const double> lengths, Rgba color);

}  // namespace hm
