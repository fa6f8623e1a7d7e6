#pragma once
// The knob of a kit-wide parameter: it shows the value as the kit plays it under the active mix
// and stores what makes the kit play the value it is turned to.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/param_widgets.h"

namespace hm {

// [any-thread] The row of a kit-wide parameter in the device's catalogue, or none.
std::optional<std::size_t> kit_param_row(std::string_view name);

// [gui-thread] One knob of diameter `diameter` centred at (cx, cy); a name that is no kit-wide
// parameter draws nothing.
void kit_param_knob(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, float cx, float cy, float diameter,
                    const CommandContext& cmd, std::string_view name, std::string_view caption, Rgba colour,
                    const ValueFormatter& format);

}  // namespace hm
