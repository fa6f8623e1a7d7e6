#pragma once
// The SYNTH page of a small Orvo editor: below 236 points of height one strip of four to eight
// knobs; otherwise cards for the oscillators (all three from 700 points wide, else the leading
// one), the filter, the macros and, when wide, the amplitude envelope.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [any-thread] Oscillator o's (0..2) colour.
Rgba orvo_osc_colour(std::size_t osc);
// [any-thread] The captions of the strip's macro knobs: each macro's targets upper-cased and cut
// to 8 characters, or M1 to M4 for a macro that drives nothing.
std::array<std::string, 4> orvo_macro_captions(const CommandContext& command);
// [any-thread] The first oscillator that is on (0 when none is), by its switch values.
std::size_t orvo_leading_osc(const std::array<double, 3>& on_values);
// [any-thread] The hover text of an oscillator title for table index t.
std::string orvo_table_hover(std::size_t t);

// The strip's knobs.
struct CompactStrip {
  float diameter = 24.0f;
  std::size_t count = 4;  // knobs drawn: the first `count` of the list
  float spacing = 0.0f;
  bool separator = false;  // a line before the first macro
};
// [any-thread] For a strip of width W and height h.
CompactStrip orvo_compact_strip(float width, float height);
// [any-thread] Whether a body of height h is drawn as the strip.
bool orvo_compact_is_strip(float height);

// Where the cards go.
struct CompactCards {
  bool wide = false;  // three oscillator cards and the AMP card
  float knob = 30.0f, macro_knob = 32.0f;
  std::vector<Rect> oscillators;
  Rect filter, macros;
  std::optional<Rect> amp;
};
// [any-thread]
CompactCards orvo_compact_cards(const Rect& rect);

// [gui-thread] The view for one frame.
void orvo_compact_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot,
                       const Rect& rect, std::string_view track, const CommandContext& command);

}  // namespace hm
