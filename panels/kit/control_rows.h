#pragma once
// Control rows of the dynamics and classic panels: a row of knobs in the knob card and the
// key/sidechain row.
#include <imgui.h>

#include <span>
#include <string_view>
#include <utility>

#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// (parameter name, caption) of one knob of a panel's knob row.
using KnobEntry = std::pair<std::string_view, std::string_view>;
// [gui-thread] One row of knobs in the knob card, in slots of min(span / count, diameter + 62)
// centred on `centre_x`, their centres 8 + diameter / 2 + 2 below the card's top.
void knob_row(PanelCtx& ctx, const Rect& card, float diameter, std::span<const KnobEntry> knobs, Rgba accent,
              float centre_x, float span);

// [gui-thread] The key row: KEY label, the shell's "External sidechain" toggle and, with
// `full`, the range field, the key-listen toggle and the key high-pass field.
void sidechain_key_row(PanelCtx& ctx, ImDrawList* dl, const Rect& row, bool has_source, bool full);

}  // namespace hm
