#pragma once
// The panel of every effect without one of its own, laid out from its catalog entry: a
// titled card with the description, a row of knobs, a selector per enum, a row of toggles
// and, when room is left, a display well with the device's explanatory picture.
#include "engine/commands/command.h"
#include "panels/fx/generic_pictures.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr Rgba kGenericAccent = rgb(0xD46A6A);

// [gui-thread] Also the entry's fallback for a panel name with no panel registered.
void generic_fx_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);
// [gui-thread] The same panel with a picture in its well: the whole panel of a device that
// registers its own panel only to bring its picture.
void generic_fx_panel_with_picture(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command,
                                   GenericPictureFn picture);

}  // namespace hm
