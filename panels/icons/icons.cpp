/*
 * Turns an icon kind and a rectangle into draw-list calls. draw_icon derives a centre and a
 * clamped scale, packs them with the list and colour into an IconPen and hands that to
 * draw_icon_shape; the two logo kinds branch off to image painting instead. Callers of the pen's
 * methods give icon units: positions go through map, while radii and stroke widths are scaled
 * separately. Nothing is kept between calls.
 */
#include "panels/icons/icons.h"

#include <cmath>

#include "engine/util/numerics.h"
#include "panels/theme/draw_list.h"

namespace hm {

void draw_icon_shape(const IconPen& pen, IconKind kind);  // icon_shapes.cpp

float icon_scale(float w, float h) {
  float side = std::isnan(w) ? h : (std::isnan(h) ? w : std::fmin(w, h));
  // A 20 px side gives one pixel per unit. The clamp takes hold below 15 px and above 30 px, so
  // past those sides the icon keeps its size and stays centred rather than following the
  // rectangle.
  return clamp_to(side / 20.0f, 0.75f, 1.5f);
}

// Both limits are reached within the scale range: 0.75 gives 1.125, raised to 1.2, and 1.5 gives
// 2.25, cut to 2.2.
float icon_stroke_width(float scale) { return clamp_to(1.5f * scale, 1.2f, 2.2f); }

int icon_arc_segments(float start, float end) {
  // fabs lets an arc run in either direction. A full turn gives ceil(25.13) = 26 segments, and
  // equal angles still give 3, so icon_arc_points never divides by zero.
  return std::max(3, static_cast<int>(std::ceil(4.0f * std::fabs(end - start))));
}

std::vector<ImVec2> icon_arc_points(float cx, float cy, float radius, float start, float end) {
  const int n = icon_arc_segments(start, end);
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  // Runs to n inclusive, since n segments need n + 1 points and both end angles must be hit.
  for (int i = 0; i <= n; ++i) {
    const float a = start + (end - start) * static_cast<float>(i) / static_cast<float>(n);
    out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return out;
}

std::vector<ImVec2> IconPen::map_points(std::span<const ImVec2> points) const {
  std::vector<ImVec2> out;
  out.reserve(points.size());
  for (const ImVec2& p : points) out.push_back(map(p));
  return out;
}

void IconPen::polyline(std::span<const ImVec2> points) const {
  const auto s = map_points(points);
  dl->AddPolyline(s.data(), static_cast<int>(s.size()), im(colour), ImDrawFlags_None, icon_stroke_width(scale));
}

void IconPen::closed_polyline(std::span<const ImVec2> points) const {
  const auto s = map_points(points);
  dl->AddPolyline(s.data(), static_cast<int>(s.size()), im(colour), ImDrawFlags_Closed, icon_stroke_width(scale));
}

void IconPen::fill_polygon(std::span<const ImVec2> points) const {
  const auto s = map_points(points);
  dl->AddConvexPolyFilled(s.data(), static_cast<int>(s.size()), im(colour));
}

namespace {
// Radii snap to whole pixels, so 1.5 units at scale 0.75 is 1.125 and becomes 1.
float corner(float radius, float scale) { return clamp_to(std::round(radius * scale), 0.0f, 255.0f); }
}  // namespace

void IconPen::rect_outline(float x0, float y0, float x1, float y1, float radius) const {
  dl->AddRect(map({x0, y0}), map({x1, y1}), im(colour), corner(radius, scale), 0, icon_stroke_width(scale));
}

void IconPen::fill_rect(float x0, float y0, float x1, float y1, float radius) const {
  dl->AddRectFilled(map({x0, y0}), map({x1, y1}), im(colour), corner(radius, scale));
}

void IconPen::centre_circle(float radius) const {
  // The centre is already in pixels and must not go through map. A segment count of 0 lets ImGui
  // choose one from the radius.
  dl->AddCircle(centre, radius * scale, im(colour), 0, icon_stroke_width(scale));
}

void IconPen::arc(float cx, float cy, float radius, float start, float end) const {
  // The points stay in icon units here because polyline maps them; mapping them first would apply
  // the scale twice.
  polyline(icon_arc_points(cx, cy, radius, start, end));
}

void IconPen::line(ImVec2 a, ImVec2 b) const {
  const ImVec2 p[] = {a, b};
  polyline(p);
}

void IconPen::circle(float cx, float cy, float radius) const {
  dl->AddCircle(map({cx, cy}), radius * scale, im(colour), 0, icon_stroke_width(scale));
}

void IconPen::dot(float cx, float cy, float radius) const {
  dl->AddCircleFilled(map({cx, cy}), radius * scale, im(colour));
}

void draw_icon(ImDrawList* dl, ImVec2 min, ImVec2 max, IconKind kind, Rgba colour) {
  const float w = max.x - min.x, h = max.y - min.y;
  const ImVec2 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  if (kind == IconKind::CalmyrMark || kind == IconKind::PellumMark) {
    // Logos bypass the scale clamp and ignore the colour. They fill a square one pixel larger on
    // each side than the shorter side: a 20 by 30 rectangle gives half = 11, a 22 px square.
    const float half = (std::fmin(w, h) + 2.0f) * 0.5f;
    const ImVec2 a{centre.x - half, centre.y - half}, b{centre.x + half, centre.y + half};
    if (kind == IconKind::CalmyrMark) draw_calmyr_mark(dl, a, b);
    else draw_pellum_mark(dl, a, b);
    return;
  }
  draw_icon_shape(IconPen{dl, centre, icon_scale(w, h), colour}, kind);
}

}  // namespace hm
