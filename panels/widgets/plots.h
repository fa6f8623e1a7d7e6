#pragma once
// Plot painters of the display panels: centre-zero bars, dB grids and filled curves.
#include <imgui.h>

#include <span>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

struct GridLine {
  double value;  // dB
  float y;       // pixel-centred
};

// [any-thread] The lines `db_grid` draws: from the highest multiple of the step at or below
// the top down while above the bottom, none within 6 px of an edge.
std::vector<GridLine> db_grid_lines(const Rect& r, double bottom, double top, double step);

// [gui-thread]
void bipolar_bar(ImDrawList* dl, const Rect& r, float value, Rgba negative, Rgba positive);
// [gui-thread] Horizontal dB lines with labels at the right.
void db_grid(ImDrawList* dl, const Rect& r, double bottom, double top, double step);
// [gui-thread] The band between two curves of equal length as one mesh.
void fill_between_curves(ImDrawList* dl, std::span<const ImVec2> upper, std::span<const ImVec2> lower, Rgba color);
// [gui-thread] The area under a curve down to a baseline, shaded from the curve colour to
// the baseline colour.
void fill_under_curve(ImDrawList* dl, std::span<const ImVec2> points, float baseline_y, Rgba at_curve,
                      Rgba at_baseline);
// [gui-thread] A rectangle with a colour per corner (top left, top right, bottom right, bottom left).
void gradient_quad(ImDrawList* dl, const Rect& r, Rgba tl, Rgba tr, Rgba br, Rgba bl);

}  // namespace hm
