// The autowah device's panel: the generic panel with the autowah picture in its well.
#include "panels/fx/generic_panel.h"

namespace hm {

// [gui-thread]
void autowah_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, autowah_picture);
}

HM_EFFECT_PANEL(autowah_panel);

}  // namespace hm
