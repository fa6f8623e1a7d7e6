#pragma once
// The LFO card: one of the four LFOs at a time behind tabs with activity dots, the line of what
// it drives, its shape, two cycles of its wave (with the step editor for the Steps shape and a
// live dot), its knobs, the sync choice and the two latches.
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

// [any-thread] "→ " and the driven names upper-cased and joined, or "NOT ROUTED YET".
std::string orvo_lfo_routing_text(std::span<const std::string> names);

// [any-thread] The k-th level the random shapes' pictures step through: the same eight levels
// from -1 whatever the LFO's real random values are.
float orvo_lfo_display_hold(std::uint64_t k);
// [any-thread] The picture's value at phase f (0..1) of one cycle.
float orvo_lfo_picture_value(std::uint64_t shape, std::uint64_t steps, float smooth,
                             std::span<const float> step_values, float f);

// One knob of the card's row: its caption and its row's offset in the LFO's block.
struct LfoKnob {
  std::string_view caption;
  std::size_t offset = 0;
};
// [any-thread] RATE (only when free-running), PHASE, FADE IN, SMOOTH, STEPS.
std::vector<LfoKnob> orvo_lfo_knobs(bool synced);

// [any-thread] The wave display of a card whose content rectangle is `content`.
Rect orvo_lfo_display(const Rect& content);
// [any-thread] The step editor's value after a drag of dy points (down positive) over a plot of
// half height `half`: a drag over the half height moves the step by 1 (0.2 with Shift).
double orvo_lfo_step_drag(double start, float dy, float half, bool fine);

// [gui-thread] A box of cells, one selected; answers a cell newly clicked (the selected one
// answers nothing).
std::optional<std::size_t> orvo_boxed_segments(ImDrawList* ui, const Rect& r, ImGuiID id,
                                               std::span<const std::string_view> labels, std::size_t selected,
                                               Rgba accent);

// [gui-thread] The card for one frame.
void orvo_lfo_card(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& rect,
                   std::string_view track, const CommandContext& command);

}  // namespace hm
