#pragma once
// Druvon's editor: a header with the kit stepper, the kit name box that opens the kit browser,
// the Mixed/Raw switch, the mix selector, load state and output meters, over the kit view (pad
// grid, kit bus strip, mic mixer, pad editor) or, on a narrow panel, a compact kit view.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/util/json_strict.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/druvon/kit_view.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// Output peak holds (left, right), kept by the editor between frames.
using PeakHolds = std::array<float, 2>;

// [gui-thread] One frame of the panel into `rect` (the editor area above its footer).
void draw_druvon_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                       const CommandContext& cmd, PeakHolds& holds, DruvonPanelState& st);

// [gui-thread] The editor's frame step: keeps the panel's state and peak holds in the toolkit
// context (one per open editor) and draws the panel.
void druvon_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect);

// [gui-thread] Asks for a fresh kit list document in the background, unless one is on its way.
void request_kit_list(PanelCtx& ctx, DruvonPanelState& st, bool online);

// [any-thread] The entries under "installed" of a kit list document; empty for anything else.
std::span<const Json> installed_kits(const std::optional<Json>& kit_list);

// [any-thread] The entry the kit stepper goes to (direction -1 or +1) from the loaded kit's id:
// wrapping around the list, or the first entry when the loaded kit is not in it; none for an
// empty list.
std::optional<std::size_t> kit_step_target(std::span<const Json> installed, const std::optional<std::string>& loaded_id,
                                           int direction);

// [any-thread] The output meter's share of its 54 px (a 48 dB scale) and its colour by the hold.
float output_meter_share(float peak);
Rgba output_meter_colour(float hold);

// What the header and the frame share of one frame.
struct DruvonHeaderInput {
  std::string_view track;
  std::string_view title;
  std::span<const Json> installed;
  const PeakHolds& holds;
  const KitJobStatus& job;
  bool wide = false;
};

// [gui-thread] The 30 px header band at the panel's top (inside 8 px margins).
void draw_druvon_header(PanelCtx& ctx, ImDrawList* dl, const Rect& panel, DruvonPanelState& st,
                        const DruvonHeaderInput& in);

// [any-thread] The load state text of the header for a job answer and the device's kit state.
std::string kit_load_text(const KitJobStatus& job, float kit_state);

// [gui-thread] The kit-wide settings box under the pad grid of the wide panel.
void draw_kit_bus_strip(PanelCtx& ctx, ImDrawList* dl, const Rect& box, const DruvonPanelState& st,
                        const CommandContext& cmd);

}  // namespace hm
