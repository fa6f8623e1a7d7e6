#pragma once
// The SYNTH view: the whole sound-design surface on one page. Three oscillator cards with the
// sub and noise beside them, the filter, amp and effects in the middle, macros and modulation
// sources along the bottom; every control bound to one Orvo row and read fresh each frame.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::size_t kOrvoRackEffects = 17;

// Where the view's cards go in a body rectangle.
struct SynthViewLayout {
  float strip = 0;     // bottom strip height
  float top_row = 0;   // top row height
  float side = 0;      // side column width
  float osc_width = 0;
  std::array<Rect, 3> osc{};
  Rect sub, noise, filter, amp, effects, macros, modulation;
};
// [any-thread]
SynthViewLayout orvo_synth_layout(const Rect& body);

// An oscillator card's insides from its content rectangle.
struct OscCardLayout {
  float big = 0, small = 0;
  bool two_rows = false;
  Rect picture;
  float row1_top = 0, row2_top = 0, numbers_top = 0;
  float dropdown_width = 0, box_width = 0, caption_width = 0;
};
// [any-thread]
OscCardLayout orvo_osc_card_layout(const Rect& inner);

// [any-thread] The amp card's knobs: five up to 470 points of content, else seven.
std::size_t orvo_amp_knob_count(float inner_width);

// [gui-thread] The 17 rack effects in signal order: ascending position value, ties by index.
std::array<std::size_t, kOrvoRackEffects> orvo_panel_rack_order(PanelCtx& ctx);
// [gui-thread] Those of `indices`, in order, that are switched on.
std::vector<std::size_t> orvo_active_effects(std::span<const std::size_t> indices, PanelCtx& ctx);
// [any-thread] Effect i's mix row and its name, or none (eq and tape have no mix).
std::optional<std::pair<std::size_t, std::string_view>> orvo_fx_mix_row(std::size_t i);
// [any-thread] The line under the effects in use: how many more the rack holds, off.
std::string orvo_fx_more_text(std::size_t on_count);

// [gui-thread] One frame of the view into `rect`.
void orvo_synth_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                     const Rect& rect, std::string_view track, const CommandContext& command);

}  // namespace hm
