/*
 * Steps the chaos source, smooths the output level and narrows the low end. Each keeps its state
 * between blocks, in the caller's hands or in the MonoBass object.
 */
#include "engine/dsp/orvo/synth/output_stage.h"

#include <algorithm>

namespace hm {

namespace {

constexpr float kChaosStep = 0.01f;
constexpr int kChaosMaxSteps = 256;  // beyond this the wander only gets faster, not more chaotic
constexpr float kFollowAttackMs = 4.0f, kFollowReleaseMs = 160.0f;

}  // namespace

float step_chaos(ChaosState& s, float rate, float block_ms) {
  // Simulated time to cover: rate 100 over 2 ms gives 0.18, about 18 steps of 0.01. Time left
  // after the step cap is discarded.
  float v = rate * block_ms * 0.001f * 0.9f;
  for (int i = 0; v > 0.0f && i < kChaosMaxSteps; ++i) {
    const float h = std::min(v, kChaosStep);
    v -= h;
    // Copied so that all three updates start from the same point.
    const float x = s.x, y = s.y, z = s.z;
    s.x = x + h * 10.0f * (y - x);
    s.y = y + h * (x * (28.0f - z) - y);
    s.z = z + h * (x * y - (8.0f / 3.0f) * z);
  }
  return std::clamp(s.x / 18.0f, -1.0f, 1.0f);
}

float follow_level(float level, float peak, std::size_t frames, float sample_rate) {
  const float target = std::min(3.0f * peak, 1.0f);
  const float t = target > level ? kFollowAttackMs : kFollowReleaseMs;
  // Block length enters the exponent, so a 4 ms block covers about 63% of a rise.
  return level + (1.0f - std::exp(-static_cast<float>(frames) * 1000.0f / (sample_rate * t))) * (target - level);
}

void MonoBass::process(float freq, float sample_rate, std::span<float> left, std::span<float> right) {
  // Written as a negation so that NaN also leaves the block untouched.
  if (!(freq > 1.0f)) return;
  if (freq != designed_) {
    designed_ = freq;
    const BiquadCoeffs c = biquad_design(BiquadKind::HighPass, sample_rate, freq, 0.707f, 0.0f);
    for (Biquad& b : side_) b.coeffs = c;
  }
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float mid = (left[i] + right[i]) * 0.5f;
    const float side = side_[1].process(side_[0].process((left[i] - right[i]) * 0.5f));
    left[i] = mid + side;
    right[i] = mid - side;
  }
}

}  // namespace hm
