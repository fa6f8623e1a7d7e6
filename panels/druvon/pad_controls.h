#pragma once
// Small controls that edit one pad through `druvon_pad_set`: a centred row of knobs, a toggle,
// and the text buttons placed right to left along the pad editor's header.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "engine/util/json_strict.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// One knob of a row: its pad parameter row and caption.
struct PadKnobItem {
  std::size_t row;
  std::string_view caption;
};

// [gui-thread] Sends `druvon_pad_set` for the pad with the object `set` (name to number, a
// value that is not finite as null), tagged with a drag's gesture when given.
void send_pad_set(PanelCtx& ctx, std::string_view track, std::uint8_t note, const Json& set,
                  std::optional<std::uint64_t> drag_serial = std::nullopt);
// [any-thread] The "set" object of one value.
Json pad_set_value(std::size_t row, double value);

// [any-thread] Where knob i of n sits in a row from x0 to x1: columns of min(width / n,
// diameter + 40) centred as a group; answers the knob's centre x.
float pad_knob_x(float x0, float x1, float diameter, std::size_t n, std::size_t i);

// [any-thread] The value a knob of `row` shows at a position, rounded as the row is dragged:
// the tuning to whole semitones (tenths when fine), cents and the choke group whole.
double pad_knob_value(std::size_t row, double position, bool fine);
// [any-thread] A knob's position for a value of `row`.
double pad_knob_position(std::size_t row, double value);

// When a knob row shows its captions and values: always, or, in columns too narrow for them,
// only on the knob under the pointer or in a drag.
enum class KnobTexts : std::uint8_t { Always, WhileHot };

// [gui-thread] The knobs of `items` along the top of `rect` (left, top and right edges used):
// centres `diameter` / 2 + 2 below the top, captions and values under them, a dot where the user
// overrides the kit.
void pad_knob_row(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, const Rect& rect, float diameter,
                  std::string_view track, std::uint8_t note, std::span<const PadKnobItem> items, Rgba accent,
                  KnobTexts texts = KnobTexts::Always);

// [gui-thread] An on/off button for a pad parameter; a click sends the other state.
void pad_toggle(PanelCtx& ctx, const DruvonPanelState& st, const Rect& rect, std::string_view track, std::uint8_t note,
                std::size_t row, std::string_view label, Rgba accent);

// A header row that buttons fill from the right.
struct HeaderRow {
  float top = 0.0f;
  float right = 0.0f;  // moves left past each button and a 6 px gap
  float limit = -std::numeric_limits<float>::infinity();  // no button reaches left of this
  bool full = false;  // a button did not fit, so no later one is placed
};

// [gui-thread] A button 22 px high ending at the row's right edge, its label's width at 11 px
// plus 18 wide; answers whether it was clicked. A button that would cross the row's limit is
// left out, and so is every button after it.
bool header_button(HeaderRow& row, std::string_view label, std::string_view key);

}  // namespace hm
