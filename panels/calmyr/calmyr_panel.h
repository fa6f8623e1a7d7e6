#pragma once
// Calmyr's editor: a header with the preset stepper, the preset field that opens the PRESETS
// page, level, CPU and voicing, over one of four bodies chosen by the space there is.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "panels/calmyr/calmyr_sections.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

enum class CalmyrBody { presets, full, strip, compact_stacked, compact_side };

// [any-thread] The body for the space below the header.
CalmyrBody calmyr_body_choice(bool presets_open, float width, float height);

// [any-thread] The preset named by the device state text, else "Init".
std::string calmyr_loaded_preset(const CommandContext& cmd);

// [any-thread] The factory index the stepper goes to (direction -1 or +1): wrapping around the
// list, or the first preset when the loaded one is not a factory preset (exact name).
std::optional<std::size_t> calmyr_preset_step(std::string_view loaded, int direction);

// [any-thread] The level bar's colour for a held peak.
Rgba calmyr_level_colour(float hold);

// [gui-thread] One frame of the editor into rect; `hold` is the level bar's decaying peak.
void calmyr_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, float& hold,
                  CalmyrPanelState& state);

// [gui-thread] The editor's frame step: keeps the panel's state in the toolkit context (one per
// open editor) and draws the panel.
void calmyr_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect);

}  // namespace hm
