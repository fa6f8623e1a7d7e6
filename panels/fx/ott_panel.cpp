// The ott device's panel: the generic panel with the ott picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void ott_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, ott_picture);
}

HM_EFFECT_PANEL(ott_panel);

}  // namespace hm
