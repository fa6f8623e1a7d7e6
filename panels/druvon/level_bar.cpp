/*
 * Works out and paints a level bar that fills downward from its top edge, with the geometry kept
 * apart from the drawing.
 */
#include "panels/druvon/level_bar.h"

#include <algorithm>

namespace hm {

std::optional<Rect> level_bar_fill(const Rect& bar, float value, float maximum) {
  const float share = std::clamp(value / maximum, 0.0f, 1.0f);
  const float h = share * (bar.height() - 2.0f);
  // Written as a negated test so that a NaN height also gives no fill.
  if (!(h > 0.5f)) return std::nullopt;
  return Rect{{bar.min.x + 1.0f, bar.min.y + 1.0f}, {bar.max.x - 1.0f, bar.min.y + 1.0f + h}};
}

std::vector<float> level_bar_ticks(const Rect& bar, float maximum) {
  std::vector<float> out;
  if (!(maximum > 0.0f)) return out;
  // A maximum of 24 puts ticks at 6, 12 and 18, and one of 12 at 3, 6 and 9; the maximum itself
  // gets none.
  const float step = maximum > 18.0f ? 6.0f : 3.0f;
  for (float v = step; v < maximum; v += step) out.push_back(bar.min.y + bar.height() * v / maximum);
  return out;
}

void draw_level_bar(ImDrawList* dl, const Rect& bar, float value, float maximum, Rgba color) {
  dl->AddRectFilled(bar.min, bar.max, im(rgb(0x0D0E10)), 2.0f);
  if (auto fill = level_bar_fill(bar, value, maximum)) dl->AddRectFilled(fill->min, fill->max, im(color), 1.0f);
  for (float y : level_bar_ticks(bar, maximum)) {
    dl->AddLine({bar.min.x, y}, {bar.min.x + 3.0f, y}, im(rgb(0x6E757F)), 1.0f);
  }
  dl->AddRect(bar.min, bar.max, im(rgb(0x0A0B0C)), 2.0f, 0, 1.0f);
}

}  // namespace hm
