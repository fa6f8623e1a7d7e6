#pragma once
// The Vocal Tune panel: the pitch and NOTE cards, a row of twelve note switches with the hard
// tune and MIDI target toggles, the mode, key, scale, follow-project and voice selectors, and
// the knob card (with a row of numeric fields in the wide layout).
#include <imgui.h>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [gui-thread] Draws one frame into rect and applies the edits made in it.
void tune_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
