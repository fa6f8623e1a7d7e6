/*
 * Converts EQ values to screen positions, for drawing response curves and for hit-testing the
 * dynamic-range handle, with dB growing upwards from the centre line.
 */
#include "engine/dsp/eq/eq_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

void eq_curve_points(std::span<const float> xs, std::span<const double> dbs, const EqVerticalMap& map,
                     const EqRect& rect, std::vector<EqPoint>& out) {
  const std::size_t n = std::min(xs.size(), dbs.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float db = static_cast<float>(clamp_to(dbs[i], -200.0, 200.0));
    // Screen y grows downwards, hence the minus: with range_db 12 and half_height 100, +6 dB lies
    // 50 px above centre_y. Points are appended, so a caller that reuses out must clear it first.
    const float y = map.centre_y - db / map.range_db * map.half_height;
    out.push_back({xs[i], clamp_to(y, rect.top - 40.0f, rect.bottom + 40.0f)});
  }
}

std::optional<std::size_t> hit_eq_dynamic_handle(std::optional<std::size_t> selected,
                                                 std::span<const EqBandParams> bands, EqPoint pointer,
                                                 const EqFreqAxis& axis, const EqVerticalMap& map, double scale) {
  if (!selected || *selected >= bands.size()) return std::nullopt;
  const EqBandParams& b = bands[*selected];
  if (!eq_band_is_dynamic(b)) return std::nullopt;
  // Position by ratio of logarithms: on a 20 Hz to 20 kHz axis, 1000 Hz gives ln 50 / ln 1000,
  // about 0.57 of the width.
  const double x = axis.left + std::log(std::max(b.freq, 1.0) / axis.low_hz) / std::log(axis.high_hz / axis.low_hz) *
                                   (axis.right - axis.left);
  const double r = map.range_db;
  const auto y = [&](double v) { return map.centre_y - clamp_to(v, -r, r) / r * map.half_height; };
  const auto distance = [&](double hy) { return std::hypot(pointer.x - x, pointer.y - hy); };
  if (distance(y((b.gain + b.dyn_range) * scale)) < 9 && distance(y(b.gain * scale)) > 9) return selected;
  return std::nullopt;
}

}  // namespace hm
