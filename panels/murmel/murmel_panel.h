#pragma once
// Murmel, the vocoder's panel: a header that says in words what the carrier plays with the
// notes it PLAYS and the note SUNG, the band display (with a NOTES grid beside it when wide),
// the carrier and note-source selectors, six knobs and the freeze toggle, and in the largest
// layout the synth's wave, octave and eleven numeric fields.
#include <imgui.h>

#include <initializer_list>
#include <string_view>

#include "engine/device/params.h"
#include "panels/murmel/band_display.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::string_view kMurmelPanelKey = "plugin";

// [gui-thread] The values of those names the device's catalog lists, from the panel context.
ParamMap catalog_param_values(const PanelCtx& ctx, std::initializer_list<std::string_view> names);

// [gui-thread] Paints one frame into rect and applies the edits made in it.
void vocoder_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, VocoderPanelState& state);

// [gui-thread] The editor's frame step for the vocoder: keeps the panel's state in the toolkit
// context (one per open editor) and draws the panel.
void vocoder_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect);

}  // namespace hm
