#pragma once
// Pieces the colour panels share: the premultiplied alpha of their colour tables, polylines,
// the dimmed accent, the switch bound to a parameter and the picture ids of a track.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [any-thread] The colour at opacity a / 255, premultiplied.
Rgba at_alpha(Rgba c, float a);
// [any-thread] The accent, or the label grey while the command context asks for a muted look.
Rgba accent_or_grey(const CommandContext& command, Rgba accent);
// [any-thread] The widget id of picture `number` of the command context's track.
std::uint64_t color_picture_id(const CommandContext& command, std::uint8_t number);

// [gui-thread] An open polyline; nothing below two points.
void draw_polyline(ImDrawList* dl, std::span<const ImVec2> points, Rgba color, float thickness);
// [gui-thread] A captioned on/off button bound to a parameter: a click writes 0 when on, 1 when
// off, bracketed by its own gesture; the help text shows on hover.
void param_switch(PanelCtx& ctx, const Rect& rect, const CommandContext& command, std::string_view name,
                  std::string_view caption, bool on, Rgba color, std::string_view help);

}  // namespace hm
