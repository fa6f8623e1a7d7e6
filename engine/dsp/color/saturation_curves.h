#pragma once
// The saturator's nine transfer curves and its auto-gain rule: pure single-precision
// functions, shared by the device (per oversampled sample) and the panels that draw them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/util/tanh_loop.h"

namespace hm {

enum class SaturationMode : std::uint8_t {
  Soft = 0,
  Warm = 1,
  HardClip = 2,
  Fuzz = 3,
  TubePreamp = 4,
  Console = 5,
  Tape = 6,
  Pentode = 7,
  Transistor = 8,  // and every mode above it
};

// [any-thread, no alloc] Every curve passes through (0, 0) with slope 1; "x >= 0" tests are
// ordered comparisons, so NaN takes the negative branch. tanh is worked in double and rounded
// once, as close to the exact value as the C library's tanhf and without its call.
[[gnu::always_inline]] inline float saturation_curve(std::uint8_t mode, float x) {
  switch (mode) {
    case 0:
      return tanh_loop(x);
    case 1:
      return x >= 0.0f ? 1.0f - std::exp(-x) : (1.0f - std::exp(0.7f * x)) / -0.7f;
    case 2:
      return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    case 3: {
      const float t = tanh_loop(3.0f * x);
      return std::copysign(std::pow(std::fabs(t), 0.6f), t);
    }
    case 4: {
      // tanh(0.3) and its slope there put the biased curve through the origin at unit slope.
      const float e = x < -12.0f ? -12.0f : (x > 12.0f ? 12.0f : x);
      return (tanh_loop(e + 0.3f) - 0.2913126f) / 0.9151371f;
    }
    case 5: {
      const float x2 = x * x;
      return x / std::pow(std::pow(std::fabs(x), 2.5f) + 1.0f, 0.4f) + 0.05f * x2 / (x2 + 1.0f);
    }
    case 6: {
      const float e = x < -12.0f ? -12.0f : (x > 12.0f ? 12.0f : x);
      const float e2 = e * e;
      return tanh_loop(e + 0.08f * e2 / (e2 + 1.0f));
    }
    case 7:
      if (x >= 0.0f) return x / std::pow(std::pow(std::fabs(x), 4.0f) + 1.0f, 0.25f);
      return (1.0f - std::exp(1.8f * (x < -20.0f ? -20.0f : x))) / -1.8f;
    default: {
      const float u = 2.0f * x + 0.15f;
      const float p = std::pow(std::fabs(u), 8.0f);
      // Past |u| = 65536 the eighth power overflows; there u / (|u|^8 + 1)^(1/8) is already
      // +-1 to single precision, so hot inputs still reach the curve's limits.
      const float s = p == std::numeric_limits<float>::infinity() ? std::copysign(1.0f, u)
                                                                   : u / std::pow(p + 1.0f, 0.125f);
      return (s - 0.15f) * 0.5f;
    }
  }
}

// [any-thread, no alloc] saturation_curve over n values; out may be in. The mode is chosen once,
// so the branch-free curves run as vector loops.
void saturation_curve_block(std::uint8_t mode, const float* in, float* out, std::size_t n);

// [any-thread, no alloc] The linear gain applied to the saturated signal: 1 / sqrt(drive_gain)
// when auto gain is off, else the geometric mean of what brings a 0.25 and a 0.1 sine back to
// their own level after drive and curve, within 0.05 .. 4. 128 curve evaluations.
float auto_gain_compensation(std::uint8_t mode, float drive_gain, bool auto_gain);

}  // namespace hm
