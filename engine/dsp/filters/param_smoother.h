#pragma once
// The one-pole control smoother of the EQ, colour, time and modulation effects. The first
// target a new smoother gets is taken at once, so a device's first parameter map does not glide
// in from zero.
namespace hm {

struct ParamSmoother {
  float value = 0.0f;
  float target = 0.0f;
  float coef = 0.001f;  // share of the distance covered per step: 1 - exp(-n / (T * rate))
  bool initialised = false;

  // [audio-thread, no alloc]
  void set_target(float t) {
    target = t;
    if (!initialised) {
      value = t;
      initialised = true;
    }
  }
  // [audio-thread, no alloc]
  float step() {
    value += (target - value) * coef;
    return value;
  }
  // [audio-thread, no alloc]
  void snap() { value = target; }
};

}  // namespace hm
