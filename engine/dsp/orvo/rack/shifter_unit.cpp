/*
 * Moves the spectrum of a stereo signal, or ring-modulates it, one sample at a time. Both channels
 * share one oscillator phase but keep their own chain histories and feedback sample. The phase and
 * histories carry over between calls, so blocks join without a seam.
 */
#include "engine/dsp/orvo/rack/shifter_unit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hm {

const std::array<float, 4> ShifterUnit::kChainA = {0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f};
const std::array<float, 4> ShifterUnit::kChainB = {0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f};

float ShifterUnit::Chain::process(float x, const std::array<float, 4>& a) {
  for (std::size_t i = 0; i < 4; ++i) {
    // The tiny constant keeps the recursive outputs out of the denormal range.
    const float y = a[i] * (x + y2[i]) - x2[i] + 1e-20f;
    // Histories shift before x becomes this stage's output, which feeds the next stage.
    x2[i] = x1[i];
    x1[i] = x;
    y2[i] = y1[i];
    y1[i] = y;
    x = y;
  }
  return x;
}

void ShifterUnit::reset() { ch_ = {}; }

void ShifterUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                          const FxUnitContext&) {
  const float inc = values[0] / rate_;
  const bool ring = values[1] > 0.5f;
  const float feedback = values[2], spread = values[3], mix = values[4];
  // Spread 0 gives 1, both channels shifting alike; 1 gives -1, the right shifting the opposite
  // way; 0.5 removes the right's sine part.
  const float right_sine = 1.0f - 2.0f * spread;
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    const float p = phase_ + inc;
    // For example, -0.01 has floor -1 and wraps to 0.99.
    phase_ = p - std::floor(p);  // a negative shift runs the phase backwards
    const float c = std::cos(kTwoPi * phase_), s = std::sin(kTwoPi * phase_);
    float* io[2] = {&left[j], &right[j]};
    for (std::size_t k = 0; k < 2; ++k) {
      Channel& h = ch_[k];
      const float x = *io[k];
      const float in = h.last * feedback + x;
      float y;
      if (ring) {
        y = in * s;
      } else {
        const float a = h.a.process(in, kChainA);
        const float b = h.b.process(in, kChainB);
        // Chain A is used one sample late, which completes the 90-degree relation to chain B.
        y = k == 0 ? h.a_prev * c + s * b : s * b * right_sine + h.a_prev * c;
        h.a_prev = a;
      }
      h.last = y;
      *io[k] = x + (y - x) * mix;
    }
  }
}

}  // namespace hm
