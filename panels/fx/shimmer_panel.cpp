// The shimmer device's panel: the generic panel with the shimmer picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void shimmer_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, shimmer_picture);
}

HM_EFFECT_PANEL(shimmer_panel);

}  // namespace hm
