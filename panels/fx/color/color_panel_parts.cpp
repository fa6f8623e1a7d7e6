/*
 * Small helpers that tie the colour panels to the command context: muting picks the grey, and the
 * track goes into picture and widget ids so that tracks stay apart.
 */
#include "panels/fx/color/color_panel_parts.h"

#include "panels/kit/effect_panel.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"

namespace hm {

Rgba at_alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

Rgba accent_or_grey(const CommandContext& command, Rgba accent) {
  return muted_look(command) ? palette::label : accent;
}

std::uint64_t color_picture_id(const CommandContext& command, std::uint8_t number) {
  return cache_key_id(command.track, number);
}

void draw_polyline(ImDrawList* dl, std::span<const ImVec2> points, Rgba color, float thickness) {
  if (points.size() < 2) return;
  dl->AddPolyline(points.data(), static_cast<int>(points.size()), im(color), 0, thickness);
}

void param_switch(PanelCtx& ctx, const Rect& rect, const CommandContext& command, std::string_view name,
                  std::string_view caption, bool on, Rgba color, std::string_view help) {
  const Response r = toggle_button(rect, widget_id("csw", command.track, name), caption, on, color);
  // The new value is the opposite of the `on` passed in, not of the stored parameter, so callers
  // must pass the current state on each frame.
  if (r.clicked) ctx.set_param_value(name, on ? 0.0 : 1.0);
  hover_text(r, help);
}

}  // namespace hm
