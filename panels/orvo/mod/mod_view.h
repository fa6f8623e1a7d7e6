#pragma once
// The MOD view: the envelope and LFO cards, the modulation matrix as an editable, scrolling list
// of the active rows with an ADD row for the next free slot, and in a tall window a card of live
// sources to drag onto knobs.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "engine/util/json_strict.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr float kMatrixRowPitch = 28.0f;

// Where the view's cards go in a body rectangle.
struct ModViewLayout {
  bool stacked = false;  // the LFO card beside the envelope card, the matrix below both
  Rect envelope, lfo, matrix;
  std::optional<Rect> sources;
};
// [any-thread]
ModViewLayout orvo_mod_view_layout(const Rect& body);

// The matrix's columns within its card's content rectangle.
struct MatrixColumns {
  bool wide = false;  // with the VIA column and the depth texts
  float source_left = 0, source_width = 0;
  float via_left = 0, via_width = 0;
  float destination_left = 0, destination_width = 0;
  float depth_left = 0, depth_right = 0;
};
// [any-thread]
MatrixColumns orvo_matrix_columns(const Rect& inner);

// [any-thread] The lowest slot 0..31 no listed row uses, or none when all are.
std::optional<std::size_t> orvo_free_mod_slot(std::span<const ModRow> rows);
// [any-thread] The list's scroll offset kept within 0..(rows × pitch − visible); NaN gives 0.
float orvo_clamp_mod_scroll(float scroll, std::size_t rows, float visible);
// [any-thread] The ADD row's one write for a destination pick: the slot's destination and its
// depth (the present one, 0.25 when that is 0).
Json orvo_mod_add_values(std::size_t slot, std::size_t destination, double present_amount);
// [any-thread] The rows the list shows: the active rows, plus the slot whose depth is being
// dragged while its depth sits at 0 (so a drag can cross zero), in slot order.
std::vector<ModRow> orvo_listed_mod_rows(std::span<const ModRow> active, const ParamMap& values,
                                         std::optional<std::size_t> dragged_slot);

// [gui-thread] The matrix card for one frame.
void orvo_mod_matrix(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& card,
                     std::string_view track, const CommandContext& command);
// [gui-thread] The whole view for one frame.
void orvo_mod_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& body,
                   std::string_view track, const CommandContext& command);

}  // namespace hm
