#pragma once
// The device-wide control-rate sources and the output stage of the Orvo engine: the chaos
// source, the level follower, the mono-bass stage and the soft clipper.
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "engine/dsp/filters/biquad.h"

namespace hm {

// The Lorenz system behind the `chaos` source.
struct ChaosState {
  float x = 0.1f, y = 0.0f, z = 20.0f;
};

// [audio-thread, no alloc] advances the system by `rate` x block time and returns the source
// value, -1..1. The integration is capped, so any rate costs a bounded number of steps.
float step_chaos(ChaosState& s, float rate, float block_ms);

// [audio-thread, no alloc] the follower level after a block whose largest sample was `peak`.
float follow_level(float level, float peak, std::size_t frames, float sample_rate);

// [audio-thread, no alloc] eases samples above 0.708 into full scale, reached at 1.584.
inline float orvo_soft_clip(float x) {
  constexpr float kKnee = 0.708f, kRange = 0.292f;
  const float a = std::fabs(x);
  if (!(a > kKnee)) return x;
  float t = (a - kKnee) / kRange;
  t = t > 3.0f ? 3.0f : t;
  const float y = kKnee + kRange * t * (t * t + 27.0f) / (9.0f * t * t + 27.0f);
  return std::copysign(y, x);
}

// Everything below the `mono_below` frequency in the middle: the side signal passes two
// high-pass sections, designed again only when the frequency changes.
class MonoBass {
 public:
  // [audio-thread, no alloc] frequencies of 1 Hz and below leave the block as it is.
  void process(float freq, float sample_rate, std::span<float> left, std::span<float> right);

 private:
  std::array<Biquad, 2> side_{};
  float designed_ = 0.0f;
};

}  // namespace hm
