#pragma once
// The panel of every effect without one of its own, laid out from its catalog entry: a
// titled card with the description, a row of knobs, a selector per enum, a row of toggles
// and, when room is left, a display well with the device's explanatory picture.
#include <memory>

#include "engine/commands/command.h"
#include "panels/fx/fx_env.h"
#include "panels/wx/draw.h"

namespace hm {

inline constexpr Rgba kGenericAccent = rgb(0xD46A6A);

// [gui-thread]
void generic_fx_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command,
                      const std::shared_ptr<TapSet>& meters);

}  // namespace hm
