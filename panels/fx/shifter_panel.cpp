// The shifter device's panel: the generic panel with the shifter picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void shifter_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, shifter_picture);
}

HM_EFFECT_PANEL(shifter_panel);

}  // namespace hm
