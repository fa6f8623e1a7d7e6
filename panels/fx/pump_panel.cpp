// The pump device's panel: the generic panel with the pump picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void pump_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, pump_picture);
}

HM_EFFECT_PANEL(pump_panel);

}  // namespace hm
