/*
 * Draws a column's labelled main knob and a small level bar, both placed from the rectangle they
 * are given and keeping nothing between calls.
 */
#include "panels/fx/classic/classic_parts.h"

#include <algorithm>

#include "panels/fx/dynamics/dynamics_panels.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/text.h"

namespace hm {

void column_knob(PanelCtx& ctx, ImDrawList* dl, const Rect& column, float size, std::string_view name,
                 std::string_view caption, std::string_view label, Rgba accent) {
  const ImVec2 mid = column.centre();
  param_knob(ctx, mid.x, mid.y - 14.0f, size, name, caption, accent);
  spaced_label(dl, {mid.x, column.min.y + 12.0f}, kCentre, label, dynamics_colors::caption);
}

void readout_bar(ImDrawList* dl, const Rect& bar, float amount, Rgba fill) {
  dl->AddRectFilled(bar.min, bar.max, im(rgb(0x121315)), 2.0f);
  // Tiny amounts draw no sliver, and amounts above 1 stop at the full width; 0.25 on an 80 px bar
  // fills 20 px.
  if (amount > 0.01f)
    dl->AddRectFilled(bar.min, {bar.min.x + bar.width() * std::clamp(amount, 0.0f, 1.0f), bar.max.y}, im(fill), 2.0f);
  dl->AddRect(bar.min, bar.max, im(rgb(0x0A0B0C)), 2.0f, 0, 1.0f);
}

}  // namespace hm
