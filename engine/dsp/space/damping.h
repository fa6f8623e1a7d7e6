#pragma once
// The one-pole damping inside the reverb's network lines, shared with the panel's decay
// picture so that the drawn decay at a frequency is the one the lines apply.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {

// [any-thread, no alloc] How many times faster the highs die: 1 / (1 - 0.85 damping) as a
// power of the loop gain, less one.
inline double damping_power(double damping) { return 1.0 / (1.0 - 0.85 * nan_min(damping, 1.0)) - 1.0; }
// [any-thread, no alloc] cos of the corner the damping is designed at: 8 kHz or 0.45 of the rate.
inline double damping_corner_cos(double rate) {
  return std::cos(2.0 * std::numbers::pi * std::min(0.45 * rate, 8000.0) / rate);
}
// [any-thread, no alloc] The coefficient of the one-pole low-pass whose gain at the corner is
// the loop gain 10^x raised to `power`, 0..0.999.
inline double damping_coefficient(double x, double power, double corner_cos) {
  const auto held = [](double v, double lo, double hi) { return !(v > lo) ? lo : (v > hi ? hi : v); };  // NaN: lo
  const double t = held(std::pow(10.0, x * power), 0.0001, 0.99999);
  const double tt = t * t, a = 1.0 - corner_cos * tt, b = 1.0 - tt;
  return held((a - std::sqrt(std::max(a * a - b * b, 0.0))) / b, 0.0, 0.999);
}

}  // namespace hm
