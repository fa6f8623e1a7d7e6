// The distortion device's panel: the generic panel with the distortion picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void distortion_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, distortion_picture);
}

HM_EFFECT_PANEL(distortion_panel);

}  // namespace hm
