#pragma once
// The modulation page's strip of source chips, each dragged onto a knob to modulate it, and the
// row of the four macro knobs captioned with what they drive.
#include <imgui.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [gui-thread] one chip per source; a drag that starts on a chip becomes the panel's payload.
void orvo_source_chips(ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& r,
                       std::span<const std::size_t> sources);

// [any-thread] the caption of macro 0..3: what it drives, upper-cased, or "MACRO n"; cut to what a
// cell of that width holds.
std::string orvo_macro_caption(const ParamMap& params, std::size_t macro, float cell_width);

// [gui-thread] the macro knobs across the rectangle.
void orvo_knob_row(PanelCtx& ctx, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& r,
                   float knob_size, std::string_view track, const CommandContext& command);

}  // namespace hm
