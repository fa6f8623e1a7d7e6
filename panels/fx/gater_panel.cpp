// The gater device's panel: the generic panel with the gater picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void gater_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, gater_picture);
}

HM_EFFECT_PANEL(gater_panel);

}  // namespace hm
