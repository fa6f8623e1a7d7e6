/*
 * Maps an LFO phase to a value: fixed waveforms, two shapes built from the caller's held values,
 * and a step sequence for the remaining shape numbers.
 */
#pragma once
// Stands in for the voice's LFO shape function until the voice lands; same shapes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

inline float orvo_lfo_value(float held, float next, const LfoSettings& s, float p, std::span<const float> steps) {
  switch (s.shape) {
    case 0: return std::sin(2.0f * std::numbers::pi_v<float> * p);
    // Triangle from 0: phase 0.25 gives 1, 0.5 gives 0 and 0.75 gives -1.
    case 1: return p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
    case 2: return 2.0f * p - 1.0f;
    case 3: return 1.0f - 2.0f * p;
    case 4: return p < 0.5f ? 1.0f : -1.0f;
    case 5: return held;
    case 6: return held + (next - held) * p * p * (3.0f - 2.0f * p);
    default: break;
  }
  const std::size_t m = std::min<std::size_t>({std::max<std::size_t>(s.steps, 2), std::max<std::size_t>(steps.size(), 1), 16});
  // The cap below 1 keeps phase 1 in the last step.
  const float x = static_cast<float>(m) * std::min(std::max(p, 0.0f), 0.999999f);
  const auto i = static_cast<std::size_t>(x);
  const float a = steps.empty() ? 0.0f : steps[i % m];
  if (!(s.smooth > 0.001f) || steps.empty()) return a;
  const float b = steps[(i + 1) % m];
  // With smooth 0.25 the glide fills the step's last quarter: 0.875 through the step gives t =
  // 0.5.
  const float t = std::clamp((x - static_cast<float>(i) - (1.0f - s.smooth)) / s.smooth, 0.0f, 1.0f);
  return a + (b - a) * t;
}

}  // namespace hm
