/*
 * Computes LFO waveforms from phase alone and advances one voice's LFO through them. `reset` sets
 * the start phase and random pair; each `step` then moves the phase, renews the pair on a wrap and
 * stores the faded value. `step` continues from the stored state, so `reset` comes first.
 */
#include "engine/dsp/orvo/voice/lfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

float orvo_lfo_value(float held, float next, const LfoSettings& s, float p,
                     std::span<const float> step_values) {
  switch (static_cast<OrvoLfoShape>(std::min<std::uint64_t>(s.shape, 7))) {
    case OrvoLfoShape::sine:
      return std::sin(2.0f * std::numbers::pi_v<float> * p);
    case OrvoLfoShape::triangle:
      if (p < 0.25f) return 4.0f * p;
      if (p < 0.75f) return 2.0f - 4.0f * p;
      return 4.0f * p - 4.0f;
    case OrvoLfoShape::saw_up:
      return 2.0f * p - 1.0f;
    case OrvoLfoShape::saw_down:
      return 1.0f - 2.0f * p;
    case OrvoLfoShape::square:
      return p < 0.5f ? 1.0f : -1.0f;
    case OrvoLfoShape::sample_hold:
      return held;
    case OrvoLfoShape::smooth_random:
      return held + (next - held) * (p * p * (3.0f - 2.0f * p));
    case OrvoLfoShape::steps:
      break;
  }
  if (step_values.empty()) return 0.0f;
  // Fewer than two steps would make no cycle; never more than the list holds.
  const std::size_t m = static_cast<std::size_t>(
      std::min<std::uint64_t>({std::max<std::uint64_t>(s.steps, 2), step_values.size(), 16}));
  // Capping p below 1 keeps i inside the cycle: p = 1 with 16 steps gives 15.99998, so step 15.
  const float x = static_cast<float>(m) * std::clamp(p, 0.0f, 0.999999f);
  const std::size_t i = static_cast<std::size_t>(x);
  const float here = step_values[i % m];
  if (!(s.smooth > 0.001f)) return here;
  const float there = step_values[(i + 1) % m];
  // The glide fills only the last `smooth` share of a step: at 0.25, t is 0 up to fraction 0.75
  // and 0.5 at 0.875.
  const float t = std::clamp((x - static_cast<float>(i) - (1.0f - s.smooth)) / s.smooth, 0.0f, 1.0f);
  return here + (there - here) * t;
}

float orvo_lfo_start_phase(float phase) {
  float p = std::fmod(phase, 1.0f);
  // fmod keeps the sign, so -0.25 becomes 0.75 here.
  if (p < 0.0f) p += 1.0f;
  return p;
}

void OrvoVoiceLfo::reset(std::uint32_t x, const LfoSettings& s) {
  // Xorshift never leaves zero, so the low bit is forced on.
  const std::uint32_t h = orvo_xorshift(x | 1u);
  const std::uint32_t l = orvo_xorshift(h);
  generator = l;
  held = orvo_random_unit(h);
  next = orvo_random_unit(l);
  phase = orvo_lfo_start_phase(s.phase);
  elapsed = 0.0f;
}

float OrvoVoiceLfo::step(const LfoSettings& s, float rate_hz, float t_ms,
                         std::span<const float> step_values) {
  phase += rate_hz * t_ms * 0.001f;
  if (phase >= 1.0f) {
    // A phase of 2.3 drops to 0.3, yet the pair advances only once.
    phase -= std::floor(phase);
    held = next;
    generator = orvo_xorshift(generator);
    next = orvo_random_unit(generator);
  }
  elapsed += t_ms;
  const float fade = s.fade > 0.5f ? std::min(elapsed / s.fade, 1.0f) : 1.0f;
  value = orvo_lfo_value(*this, s, phase, step_values) * fade;
  return value;
}

}  // namespace hm
