/*
 * Paints bars, grids and filled areas into a draw list from the values passed in, keeping nothing
 * between calls. Both curve fills interleave their two edges into one vertex list, which a shared
 * helper turns into triangles. The grid painter takes its lines from a separate calculation that
 * needs no draw list.
 */
#include "panels/widgets/plots.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Vertices alternate a[i], b[i]; two triangles per step.
void add_strip(ImDrawList* dl, std::span<const MeshVertex> vertices) {
  std::vector<std::uint32_t> indices;
  const auto steps = static_cast<std::uint32_t>(vertices.size() / 2);
  indices.reserve(6 * steps);
  // Starts at 1 because each step joins a pair to the one before: three pairs give 0 1 2, 1 3 2,
  // then 2 3 4, 3 5 4.
  for (std::uint32_t i = 1; i < steps; ++i) {
    const std::uint32_t a0 = 2 * (i - 1), b0 = a0 + 1, a1 = 2 * i, b1 = a1 + 1;
    indices.insert(indices.end(), {a0, b0, a1, b0, b1, a1});
  }
  add_mesh(dl, vertices, indices);
}

}  // namespace

std::vector<GridLine> db_grid_lines(const Rect& r, double lo, double hi, double d) {
  std::vector<GridLine> out;
  // Written as negations so that NaN is refused too; a step of 0 would never leave the loop.
  if (!(d > 0.0) || !(hi > lo)) return out;
  // For -60 to 12 in steps of 12 on a rectangle from y 0 to 144, 12 lands on the top edge and is
  // skipped, 0 lies at 24.5, -12 at 48.5, and -60 ends the loop.
  for (double v = std::floor(hi / d) * d; v > lo; v -= d) {
    const double y = std::round(r.max.y - (v - lo) / (hi - lo) * r.height()) + 0.5;
    if (y - r.min.y <= 6.0 || r.max.y - y <= 6.0) continue;
    out.push_back({v, static_cast<float>(y)});
  }
  return out;
}

void bipolar_bar(ImDrawList* dl, const Rect& r, float value, Rgba negative, Rgba positive) {
  dl->AddRectFilled(r.min, r.max, im(rgb(0x0D0E10)), 2.0f);
  const float cx = r.centre().x;
  // The bar stops 1 px short of the edge: at a width of 102, a value of -0.5 ends 25 px left of
  // the centre.
  const float end = cx + (r.width() * 0.5f - 1.0f) * clamp_to(value, -1.0f, 1.0f);
  if (end != cx) {
    dl->AddRectFilled({std::min(cx, end), r.min.y + 1.0f}, {std::max(cx, end), r.max.y - 1.0f},
                      im(value < 0.0f ? negative : positive));
  }
  dl->AddLine({cx, r.min.y}, {cx, r.max.y}, im(rgb(0x6E757F)), 1.0f);
  dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 2.0f, 0, 1.0f);
}

void db_grid(ImDrawList* dl, const Rect& r, double lo, double hi, double step) {
  for (const GridLine& line : db_grid_lines(r, lo, hi, step)) {
    // The exact comparison finds the zero line when the step is a whole number, as the
    // subtractions then reach 0 without rounding.
    dl->AddLine({r.min.x, line.y}, {r.max.x, line.y}, im(line.value == 0.0 ? rgb(0x25282D) : rgb(0x1A1C20)), 1.0f);
    // Centred 6 px above its line; the margin kept by `db_grid_lines` holds that centre inside the
    // rectangle.
    family_text(dl, FontFamily::monospace, {r.max.x - 4.0f, line.y - 6.0f}, kRightCentre,
                format_fixed(line.value, 0), 8.0f, rgb(0x6E757F));
  }
}

void fill_between_curves(ImDrawList* dl, std::span<const ImVec2> upper, std::span<const ImVec2> lower, Rgba color) {
  // Points pair up by index, not by x, so unequal lengths draw nothing.
  if (upper.size() != lower.size() || upper.size() < 2) return;
  std::vector<MeshVertex> vertices;
  vertices.reserve(2 * upper.size());
  for (std::size_t i = 0; i < upper.size(); ++i) {
    vertices.push_back({upper[i], color});
    vertices.push_back({lower[i], color});
  }
  add_strip(dl, vertices);
}

void fill_under_curve(ImDrawList* dl, std::span<const ImVec2> points, float baseline_y, Rgba at_curve,
                      Rgba at_baseline) {
  if (points.size() < 2) return;
  std::vector<MeshVertex> vertices;
  vertices.reserve(2 * points.size());
  for (const ImVec2& p : points) {
    vertices.push_back({p, at_curve});
    vertices.push_back({{p.x, baseline_y}, at_baseline});
  }
  add_strip(dl, vertices);
}

void gradient_quad(ImDrawList* dl, const Rect& r, Rgba tl, Rgba tr, Rgba br, Rgba bl) {
  const MeshVertex v[] = {{r.min, tl}, {{r.max.x, r.min.y}, tr}, {r.max, br}, {{r.min.x, r.max.y}, bl}};
  // Split along the diagonal from top left to bottom right, so the other two corner colours never
  // meet within one triangle.
  const std::uint32_t idx[] = {0, 1, 2, 0, 2, 3};
  add_mesh(dl, v, idx);
}

}  // namespace hm
