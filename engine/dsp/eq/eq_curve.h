#pragma once
// Screen geometry of the EQ's curves that the panel shares with nothing else: response values to
// points, and the hit test of the selected band's dynamic-range handle.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/dsp/eq/eq_band.h"

namespace hm {

struct EqPoint {
  float x = 0, y = 0;
};
struct EqRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};
// dB to height: the graph's centre line, the dB shown from it to the edge, and that height.
struct EqVerticalMap {
  float centre_y = 0, range_db = 12, half_height = 0;
};
// The logarithmic frequency axis across the graph.
struct EqFreqAxis {
  float left = 0, right = 0;
  double low_hz = 20, high_hz = 20000;
};

// [gui-thread] one point per (x, dB) pair, the curve allowed 40 px past the graph's top and bottom.
void eq_curve_points(std::span<const float> xs, std::span<const double> dbs, const EqVerticalMap& map,
                     const EqRect& rect, std::vector<EqPoint>& out);

// [gui-thread] the selected band when the pointer is within 9 px of its dynamic-range handle
// and not within 9 px of its main handle (which wins where they overlap).
std::optional<std::size_t> hit_eq_dynamic_handle(std::optional<std::size_t> selected,
                                                 std::span<const EqBandParams> bands, EqPoint pointer,
                                                 const EqFreqAxis& axis, const EqVerticalMap& map, double scale);

}  // namespace hm
