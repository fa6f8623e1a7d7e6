/*
 * Sends each channel through a chain of swept all-passes and adds the result to the dry signal.
 * The coefficient is computed only for the two ends of a block and runs linearly between them,
 * which avoids a sine and a tangent per sample. Both channels work from the same stored phase, so
 * it moves on only after the second.
 */
#include "engine/dsp/orvo/rack/phaser_unit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {

void PhaserUnit::reset() {
  for (auto& m : memory_) m.fill(0.0f);
  last_.fill(0.0f);
  phase_ = 0.0f;
}

float PhaserUnit::coefficient(float centre_hz, float depth, float phi, float sample_rate) {
  // The sweep stays below 0.45 of the rate, where the tangent is still well behaved.
  const float hi = 0.45f * sample_rate;
  // At depth 1 the sweep spans two octaves either way: a 1000 Hz centre moves between 250 and 4000
  // Hz.
  const float f = clamp_to(centre_hz * std::exp2(2.0f * depth * std::sin(2.0f * std::numbers::pi_v<float> * phi)),
                           20.0f, hi);
  const float t = std::tan(std::numbers::pi_v<float> * f / sample_rate);
  return (t - 1.0f) / (t + 1.0f);
}

void PhaserUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                         const FxUnitContext&) {
  const float rate_hz = values[0], depth = values[1], centre = values[2];
  const float feedback = values[3], mix = values[4];
  const std::size_t stages = std::clamp(saturating_cast<std::size_t>(values[5]), std::size_t{2}, std::size_t{8});
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  const float nf = static_cast<float>(n);
  const float phi0 = phase_;
  const float phi1 = phase_ + rate_hz * nf / rate_;
  const float wet = 0.5f * mix;
  const std::span<float> io[2] = {left, right};
  for (std::size_t c = 0; c < 2; ++c) {
    const float offset = c == 0 ? 0.0f : 0.25f;
    const float k0 = coefficient(centre, depth, phi0 + offset, rate_);
    const float step = (coefficient(centre, depth, phi1 + offset, rate_) - k0) / nf;
    float k = k0;
    std::array<float, 8>& s = memory_[c];
    float last = last_[c];
    for (float& x : io[c]) {
      // Stepping before use makes the last sample land on the end coefficient, where the next
      // block starts if the settings hold.
      k += step;
      float in = x + feedback * last;
      // Stages above the chosen count keep their old memory until they are used again or reset.
      for (std::size_t i = 0; i < stages; ++i) {
        const float y = k * in + s[i];
        s[i] = in - k * y + 1e-20f;  // keeps the all-pass memories out of the denormal range
        in = y;
      }
      last = in;
      x = wet * in + (1.0f - wet) * x;
    }
    last_[c] = last;
  }
  // Wrapped only here, since the sine accepts phases past 1; unbounded growth would cost float
  // precision.
  phase_ = phi1 - std::floor(phi1);
}

}  // namespace hm
