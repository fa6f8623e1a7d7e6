#pragma once
// The wet-path ducker of the delay and reverb: a peak follower of the dry signal sets a gain
// reduction of up to 24 dB (scaled by the duck amount) between -45 and -25 dBFS, which rises
// in 8 ms and falls back in 250 ms, so the effect blooms in the gaps.
#include <cmath>

#include "engine/util/decibels.h"
#include "engine/util/numerics.h"

namespace hm {

struct DuckFollower {
  float level = 0.0f;         // followed peak of the dry signal, linear
  float reduction_db = 0.0f;  // gain reduction in force, dB
  // One-pole coefficients exp(-1 / (tau x rate)); zero (instant) until prepare.
  float follow_rise = 0.0f;   // 0.5 ms
  float follow_fall = 0.0f;   // 40 ms
  float reduce_rise = 0.0f;   // 8 ms
  float reduce_fall = 0.0f;   // 250 ms

  // [main-thread]
  void prepare(float sample_rate) {
    const auto coef = [&](double tau) { return static_cast<float>(std::exp(-1.0 / (tau * sample_rate))); };
    follow_rise = coef(0.0005);
    follow_fall = coef(0.040);
    reduce_rise = coef(0.008);
    reduce_fall = coef(0.250);
  }
  // [audio-thread, no alloc]
  void clear() { level = reduction_db = 0.0f; }

  // [audio-thread, no alloc] the wet gain for one frame whose dry peak is `peak`, at a duck
  // amount of 0..1. Off (and at rest) when the amount is nil and no reduction is left.
  float gain(float peak, float amount) {
    if (amount <= 0.0001f && reduction_db < 0.001f) {
      clear();
      return 1.0f;
    }
    level = peak + (level - peak) * (peak > level ? follow_rise : follow_fall);
    if (!(level >= 1e-20f)) level = 0.0f;  // tiny values and NaN
    // The amount rises from 0 at -45 dBFS to 1 at -25 dBFS; outside (the bounds below sit a hair
    // inside) the logarithm would only be clamped away.
    float share = 0.0f;
    if (level > 0.0563f) share = 1.0f;  // above -24.99 dBFS
    else if (level >= 0.0056f) share = clamp_to((amplitude_db_approx(level) + 45.0f) / 20.0f, 0.0f, 1.0f);
    const float target = share * amount * 24.0f;
    reduction_db = target + (reduction_db - target) * (target > reduction_db ? reduce_rise : reduce_fall);
    if (!(std::fabs(reduction_db) >= 1e-20f)) reduction_db = 0.0f;
    return gain_from_db_approx(-reduction_db);
  }
};

}  // namespace hm
