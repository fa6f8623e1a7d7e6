#pragma once
// The Orvo editor: a gradient ground, the header (mark, preset stepper, name box, favourite star,
// meters, readouts, mode switch, view tabs, the preset's category and description) and the body
// of the view shown. It keeps the panel state fresh and builds each frame's modulation snapshot.
#include <imgui.h>

#include <array>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [gui-thread] the preset name and user tables from the device state text, parsed again only
// when the track or the text's fingerprint changed.
void orvo_refresh_state_cache(OrvoPanelState& state, const CommandContext& command);

// [gui-thread] opens the browser or closes it, as the name box and the PRESETS tab do.
void orvo_toggle_browser(PanelCtx& ctx, OrvoPanelState& state);

// [gui-thread] one frame of the editor into `rect`; `peaks` are the output meters' held peaks.
void orvo_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                const CommandContext& command, std::array<float, 2>& peaks, OrvoPanelState& state);

// [gui-thread] the editor's frame step: keeps one panel state per open editor in the toolkit
// context and draws the panel.
void orvo_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect);

}  // namespace hm
