/*
 * Paints knobs into an ImGui draw list and supplies the geometry they are built from. A position
 * from 0 to 1 becomes an angle through `knob_angle`, `arc_points` turns a pair of angles into a
 * polyline, and `stroke` draws it. `draw_knob` layers the parts from back to front, so the order
 * of its calls decides what covers what.
 */
#include "panels/widgets/knobs.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {
namespace {

void stroke(ImDrawList* dl, const std::vector<ImVec2>& points, Rgba color, float width) {
  dl->AddPolyline(points.data(), static_cast<int>(points.size()), im(color), ImDrawFlags_None, width);
}

}  // namespace

ImVec2 point_on_circle(ImVec2 c, float radius, float angle) {
  return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
}

std::vector<ImVec2> arc_points(ImVec2 c, float r, float a0, float a1, int n) {
  // At least one segment, so the division below never has a zero divisor; n = 0 still gives the
  // two end points.
  n = std::max(n, 1);
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    out.push_back(point_on_circle(c, r, a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n)));
  }
  return out;
}

double knob_origin(double min, double max, double position_of_zero) {
  // Both comparisons are strict: -12..12 fills from the position of 0, while -60..0 only touches 0
  // and fills from the start.
  return min < 0.0 && max > 0.0 ? position_of_zero : 0.0;
}

void draw_knob(ImDrawList* dl, float cx, float cy, float s, float v, float o, Rgba accent, bool hot) {
  const ImVec2 c{cx, cy};
  // For a diameter of 40 the ring is 3 thick and R is 18, so its outer edge lies at 19.5, half a
  // point inside the knob's bounds.
  const float t = clamp_to(0.075f * s, 2.0f, 3.5f);
  const float R = s * 0.5f - t * 0.5f - 0.5f;

  const auto track = arc_points(c, R, knob_angle(0.0f), knob_angle(1.0f), 53);
  stroke(dl, track, rgb(0x0B0C0E), t);
  stroke(dl, track, rgb(0x2B2F35), t - 1.0f);

  // A NaN position collapses the arc onto the origin, which selects the tick below.
  const float lo = std::isnan(v) ? o : std::min(v, o);
  const float hi = std::isnan(v) ? o : std::max(v, o);
  const float a_lo = knob_angle(lo), a_hi = knob_angle(hi);
  if (a_hi - a_lo > 0.015f) {
    // One segment per 0.09 rad: the full sweep of about 4.71 rad needs 53, the same count as the
    // track.
    const int n = std::max(static_cast<int>(std::ceil((a_hi - a_lo) / 0.09f)), 2);
    stroke(dl, arc_points(c, R, a_lo, a_hi, n), hot ? lighten(accent, 0.18f) : accent, t - 1.0f);
  } else {
    const float a = knob_angle(o);
    const ImVec2 u{std::cos(a), std::sin(a)};
    dl->AddLine({cx + u.x * (R - t * 0.5f), cy + u.y * (R - t * 0.5f)},
                {cx + u.x * (R + t * 0.5f), cy + u.y * (R + t * 0.5f)},
                im(mix_toward(accent, rgb(0x2A2E33), 0.3f)), 1.5f);
  }

  const float K = R - t * 0.5f - 2.5f;
  dl->AddCircleFilled({cx, cy + 1.0f}, K + 0.5f, im(Rgba{0, 0, 0, 120}));
  dl->AddCircleFilled(c, K, im(hot ? rgb(0x41464E) : rgb(0x34383F)));
  dl->AddCircle(c, K - 0.5f, im(rgb(0x4A4F58)), 0, 1.0f);
  dl->AddCircleFilled(c, K - 3.0f, im(hot ? rgb(0x30343A) : rgb(0x272A2F)));

  // `knob_angle` would pass NaN through its clamp, so the pointer rests at position 0 instead.
  const float a = knob_angle(std::isnan(v) ? 0.0f : v);
  const ImVec2 u{std::cos(a), std::sin(a)};
  dl->AddLine({cx + u.x * 0.34f * K, cy + u.y * 0.34f * K}, {cx + u.x * (K - 1.5f), cy + u.y * (K - 1.5f)},
              im(hot ? palette::white : palette::text), clamp_to(0.05f * s, 1.5f, 2.2f));
}

}  // namespace hm
