#pragma once
// The vertex of the parabola through three neighbouring values, as an offset from the middle
// one: how the detector and the mark matcher place a peak between whole lags.
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

// [any-thread, no alloc] -0.5 .. 0.5; 0 when the three values lie (almost) on a line.
inline float parabolic_offset(float a, float b, float c) {
  const float den = a - 2.0f * b + c;
  if (std::fabs(den) <= 1e-9f) return 0.0f;
  return clamp_to((a - c) / (2.0f * den), -0.5f, 0.5f);
}

}  // namespace hm
