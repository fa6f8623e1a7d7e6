#pragma once
// The FX view: the seventeen effects of Orvo's rack as tiles in signal order (switch, open, drag
// to reorder), a detail card of the open effect, a card of the other switched-on effects and one
// of the output and voice settings.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/orvo/rack/rack.h"
#include "engine/util/json_strict.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [any-thread] What effect i (0..16) does, in one line.
std::string_view orvo_fx_description(std::size_t effect);
// [any-thread] The caption of one rack row of an effect: "fx_", the effect's name and the unit
// endings stripped, underscores as blanks, upper case ("fx_delay_ping_pong" reads PING PONG).
std::string orvo_fx_caption(std::size_t row, std::size_t effect);
// [gui-thread] The present value of row 0..494.
double orvo_row_value(PanelCtx& ctx, std::size_t row);

// [any-thread] The effect's switch and place rows.
std::size_t orvo_fx_on_row(std::size_t effect);
std::size_t orvo_fx_pos_row(std::size_t effect);

// [any-thread] The order after `dragged` is dropped on `target`: it goes after the target when it
// stood before it, else before it. None when the two are one.
std::optional<RackOrder> orvo_fx_drop_order(const RackOrder& order, std::size_t dragged, std::size_t target);
// [any-thread] The order with `effect` swapped with its neighbour (-1 earlier, +1 later); none at
// the ends.
std::optional<RackOrder> orvo_fx_move(const RackOrder& order, std::size_t effect, int direction);
// [any-thread] The `synth_patch` arguments that set the rack to `order`.
Json orvo_fx_order_args(std::string_view track, const RackOrder& order);
// [any-thread] The open effect: the focus, else the first switched-on effect in order, else reverb.
std::size_t orvo_fx_open_effect(std::optional<std::size_t> focus, const RackOrder& order,
                                const std::array<bool, kRackUnits>& on);

// Where the tiles go in the tile card's content rectangle.
struct FxTileLayout {
  bool wide = false;  // one line of 17, else lines of 9
  std::size_t columns = 9;
  float card_height = 130.0f;
  float tile_width = 0.0f;
};
inline constexpr float kFxTileHeight = 42.0f;
// [any-thread] Wide when W / 17 is at least 74.
FxTileLayout orvo_fx_tile_layout(float width);
// [any-thread] Tile k of the signal order.
Rect orvo_fx_tile_rect(const FxTileLayout& layout, const Rect& inner, std::size_t k);

// The three cards below the tiles.
struct FxCards {
  Rect detail, output;
  std::optional<Rect> also_on;
};
// [any-thread] `top` is where the cards start; `also_on` how many effects the ALSO ON card lists.
FxCards orvo_fx_cards(const Rect& rect, float top, std::size_t also_on);

// A line of knobs of a card: where knob i of a line goes.
struct FxKnobGrid {
  std::size_t per_line = 1, lines = 1;
  float size = 30.0f, pitch = 76.0f, top = 0.0f;
};
// [any-thread] The detail card's grid for n knobs in its content rectangle.
FxKnobGrid orvo_fx_knob_grid(const Rect& inner, std::size_t n);

// [gui-thread] The view for one frame.
void orvo_fx_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& rect,
                  std::string_view track, const CommandContext& command);

}  // namespace hm
