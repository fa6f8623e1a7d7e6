/*
 * Turns meter histories into polylines on a shared dB scale and assembles them into the level and
 * gain-reduction card. The point builders are pure geometry; the draw functions fetch a tap's
 * latest values, pass them through a builder and paint the result. level_history_card opens the
 * well, draws grid, traces and legend inside its clip, then pops the clip before the border goes
 * on.
 */
#include "panels/kit/traces.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/kit/cards.h"
#include "panels/widgets/plots.h"

namespace hm {

std::vector<ImVec2> level_trace_points(const TraceView& v, std::span<const float> values) {
  const std::size_t n = values.size();
  // Treating the count as at least 2 keeps the divisor m - 1 at 1 or more, so a lone value lands
  // on the left edge instead of dividing by zero.
  const float m = static_cast<float>(std::max<std::size_t>(n, 2));
  const Rect& r = v.rect;
  std::vector<ImVec2> pts(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float db = amplitude_to_db(values[i], 0.0000001f);
    // With -60 to 6 dB, a level of 0 dB gives 60 / 66, about 0.91 of the height up from the
    // bottom.
    const float level = std::clamp((db - v.db_min) / (v.db_max - v.db_min), 0.0f, 1.0f);
    pts[i] = {r.min.x + r.width() * static_cast<float>(i) / (m - 1.0f), r.max.y - r.height() * level};
  }
  return pts;
}

std::vector<ImVec2> reduction_trace_points(const TraceView& v, std::span<const float> values) {
  const std::size_t n = values.size();
  const float m = static_cast<float>(std::max<std::size_t>(n, 2) - 1);
  const Rect& r = v.rect;
  const float scale = r.height() / (v.db_max - v.db_min);
  std::vector<ImVec2> pts(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Over a 66 dB range in a 132 px rectangle the scale is 2 px per dB, so 6 dB of reduction
    // hangs 12 px; larger values stop at the bottom edge.
    const float hang = std::min(std::max(values[i], 0.0f) * scale, r.height());
    pts[i] = {r.min.x + r.width() * static_cast<float>(i) / m, r.min.y + hang};
  }
  return pts;
}

// Truncation, not rounding: 0.3 gives 76.5 and so 76.
float trace_alpha(float amount) { return std::trunc(std::clamp(255.0f * amount, 0.0f, 255.0f)); }

namespace {

Rgba at_alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

}  // namespace

void draw_level_trace(const TraceView& view, ImDrawList* dl, std::size_t tap, Rgba color, float fill, float line) {
  const auto values = view.taps->taps[tap].latest(view.points);
  const auto pts = level_trace_points(view, values);
  if (fill > 0.0f)
    fill_under_curve(dl, pts, view.rect.max.y, at_alpha(color, trace_alpha(fill)),
                     at_alpha(color, trace_alpha(0.25f * fill)));
  const float a = trace_alpha(line);
  if (a > 0.0f) dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(at_alpha(color, a)), 0, 1.2f);
}

void draw_reduction_trace(const TraceView& view, ImDrawList* dl, std::size_t tap, Rgba color) {
  const auto values = view.taps->taps[tap].latest(view.points);
  const auto pts = reduction_trace_points(view, values);
  fill_under_curve(dl, pts, view.rect.min.y, at_alpha(color, 107), at_alpha(color, 51));
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(color), 0, 1.3f);
}

Rect open_trace_well(ImDrawList* dl, const Rect& well) {
  display_well_fill(dl, well);
  const Rect clip = well.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  return header_separator(dl, well);
}

void level_history_card(ImDrawList* dl, const Rect& r, const std::shared_ptr<TapSet>& meters, float floor_db,
                        bool keyed) {
  const Rect g = open_trace_well(dl, r);
  // Without meters the grid and traces are skipped, but the legend, header and border still
  // appear.
  if (meters) {
    const TraceView view{meters, g, 240, floor_db, 6.0f};
    db_grid(dl, g, floor_db, 6.0, 12.0);
    draw_level_trace(view, dl, 0, dynamics_colors::input, 0.3f, 0.7f);
    draw_level_trace(view, dl, 1, dynamics_colors::output, 0.0f, 0.95f);
    draw_reduction_trace(view, dl, 2, dynamics_colors::reduction);
    if (keyed && meters->taps.size() > 3) draw_level_trace(view, dl, 3, dynamics_colors::key, 0.0f, 0.95f);
  }
  std::vector<LegendEntry> legend{{"IN", dynamics_colors::input}, {"OUT", dynamics_colors::output}};
  if (keyed) legend.push_back({"KEY", dynamics_colors::key});
  legend.push_back({"GR", dynamics_colors::reduction});
  card_legend_header_fit(dl, r, "LEVEL \xC2\xB7 GAIN REDUCTION", "LEVEL", legend);
  // The clip is inset by 1 px, so it must be popped before the border or the border would be cut
  // away.
  dl->PopClipRect();
  display_well_border(dl, r);
}

// Dragging down 10 px on a 132 px scale from 6 to -60 lowers the value by 5, or by 1.25 when fine.
// The result is not clamped to the scale.
double scale_drag_value(double start, float dy, bool fine, float height, double top, double bottom) {
  const double per_px = (top - bottom) / std::max(height, 1.0f);
  return start - static_cast<double>(dy) * per_px * (fine ? 0.25 : 1.0);
}

}  // namespace hm
