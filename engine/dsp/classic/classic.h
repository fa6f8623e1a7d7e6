#pragma once
// Small pieces the classic compressors and the clipper share: the control smoother that keeps
// parameter changes click-free, and the 5 Hz DC blocker after a biased saturation stage.
#include <cmath>

namespace hm {

// A control gliding to its target with a one-pole step of `coef` per sample; close enough
// (under 1e-7) it takes the target outright so it settles exactly.
struct SmoothedControl {
  float value = 0.0f;
  float target = 0.0f;
  float coef = 0.001f;

  static SmoothedControl at(float v) { return {v, v, 0.001f}; }
  // [audio-thread, no alloc]
  float advance() {
    const float d = target - value;
    value = std::fabs(d) < 0.0000001f ? target : value + d * coef;
    return value;
  }
  // [audio-thread, no alloc]
  void jump() { value = target; }
};

// [any-thread, no alloc] the per-sample step of a one-pole smoother with time constant `tau_s`.
inline float smoothing_step(float tau_s, float sample_rate) {
  return 1.0f - std::exp(-1.0f / (tau_s * sample_rate));
}

// One-pole high-pass at 5 Hz: removes the offset a biased (asymmetric) curve leaves.
struct DcBlocker {
  float last_in = 0.0f;
  float last_out = 0.0f;
  float pole = 0.0f;

  // [audio-thread, no alloc]
  void prepare(float sample_rate) {
    pole = std::exp(-31.415928f / sample_rate);
    clear();
  }
  // [audio-thread, no alloc]
  void clear() { last_in = last_out = 0.0f; }
  // [audio-thread, no alloc]
  float process(float y) {
    float z = y - last_in + pole * last_out;
    if (std::fabs(z) < 1e-20f) z = 0.0f;
    last_in = y;
    last_out = z;
    return z;
  }
};

}  // namespace hm
