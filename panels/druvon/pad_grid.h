#pragma once
// The pad grid: the kit's pads in banks of 16, four by four from the bottom left, lit by their
// activity; a click selects and plays a pad (harder higher up), a dropped file becomes its sample.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/dsp/druvon/kit_manifest.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [any-thread] "C2" for note 36: the name by note mod 12 and the octave note / 12 - 1.
std::string note_name(std::uint8_t note);

// [any-thread] The cell of pad i (0..15) of a bank in the grid's inner area: column i mod 4,
// row 3 - i / 4 from the top, 6 px gaps.
Rect pad_cell(const Rect& inner, std::size_t i);

// [any-thread] The audition velocity of a click at height y on a cell: 40 at its bottom edge,
// 127 at its top.
int pad_click_velocity(const Rect& cell, float y);

// [any-thread] The 39 values a pad shows: the kit's resolved ones (the table defaults when the kit
// has none for the note) with the user's own settings laid over them.
PadValues shown_pad_values(const DruvonPanelState& st, std::uint8_t note);
// [any-thread] The kit's resolved values alone.
PadValues kit_pad_values(const DruvonPanelState& st, std::uint8_t note);

// [gui-thread] The grid in `rect` for one frame.
void draw_pad_grid(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track,
                   std::span<const PadDef> pads, std::uint8_t selected);

}  // namespace hm
