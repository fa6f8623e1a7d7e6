#pragma once
// The Orvo editor's small controls, each bound to one parameter row: a number box for whole
// settings, a percent box, a drop-down for option rows, a lamp (round switch) and a latch
// (labelled switch); and the one-shot setter every Orvo view sets a row with.
#include <imgui.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/response.h"

namespace hm {

// [gui-thread] Sets one row in one whole gesture; a value that is not finite changes nothing.
void orvo_send_param(PanelCtx& ctx, std::size_t row, double value);

// [gui-thread]
void orvo_number_box(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row);
// [gui-thread]
void orvo_percent_box(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row);
// [gui-thread] The options from the row's minimum on; a pick sends minimum + index.
void orvo_enum_dropdown(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row, Rgba colour);
// [gui-thread] Answers whether the row was on before this frame's click.
bool orvo_lamp(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row, Rgba colour);
// [gui-thread] Answers whether the row was on before this frame's click.
bool orvo_latch(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row,
                std::string_view label, Rgba colour);

// [gui-thread] The looks of the two switches.
Response orvo_lamp_button(const Rect& r, ImGuiID id, bool on, Rgba colour);
Response orvo_latch_button(const Rect& r, ImGuiID id, std::string_view label, bool on, Rgba colour);

// What a number box shows for a value.
struct NumberBoxText {
  std::string text;
  Rgba colour;
};
// [any-thread]
NumberBoxText orvo_number_box_text(std::size_t row, double shown);
// [any-thread] Whether a row takes whole values only (steps, switches, options).
bool orvo_integer_row(std::size_t row);
// [any-thread] The number box's drag law: the press value moved by the travel up.
double orvo_number_box_drag(std::size_t row, double start, float dy, bool fine);

}  // namespace hm
