// The time-domain generator functions: each writes one cycle, sample n at phase t = n / len.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/dsp/orvo/recipes/functions.h"
#include "engine/dsp/orvo/recipes/recipe_core.h"

namespace hm::recipes {
namespace {

// out[n] = f(t, theta) over the cycle.
template <class F>
void each_sample(float* out, std::size_t len, F f) {
  // t stops one step short of 1, so the start of the cycle is not repeated at its end.
  for (std::size_t n = 0; n < len; ++n) {
    const float t = static_cast<float>(n) / static_cast<float>(len);
    out[n] = f(t, kTwoPi * t);
  }
}

// Lies in [0, 1) only for v >= 0, which holds for t * r in the sync sweeps; a negative v would
// give a negative result.
float frac(float v) { return v - std::trunc(v); }

}  // namespace

void triangle_fold_recipe(float x, float* out, std::size_t len) {
  const float g = 1.0f + 5.0f * x;
  // The triangle goes from -1 at t = 0 to 1 at mid-cycle. With gain and offset the folder's input
  // spans 0 to 2 at x = 0 and -5 to 7 at x = 1.
  each_sample(out, len, [&](float t, float) { return triangle_fold4((1.0f - 4.0f * std::fabs(t - 0.5f)) * g + 1.0f); });
}

void saw_sync_sweep_recipe(float x, float* out, std::size_t len) {
  const float r = 1.0f + 7.0f * x;
  // The last 1/24 of the cycle fades to zero, so a fractional r, such as 4.5 at x = 0.5, does not
  // end on an arbitrary level.
  each_sample(out, len, [&](float t, float) { return (1.0f - 2.0f * frac(t * r)) * std::min(24.0f * (1.0f - t), 1.0f); });
}

void square_sync_sweep_recipe(float x, float* out, std::size_t len) {
  const float r = 1.0f + 7.0f * x;
  each_sample(out, len, [&](float t, float) {
    const float a = std::min(24.0f * (1.0f - t), 1.0f);
    return frac(t * r) < 0.5f ? a : -a;
  });
}

void sine_sync_sweep_recipe(float x, float* out, std::size_t len) {
  const float r = 1.0f + 11.0f * x;
  // The raised-cosine window is zero at both ends, which closes the cycle for fractional r. It
  // also shapes x = 0, which is 0.5 sin(th) - 0.25 sin(2 th) and not a pure sine.
  each_sample(out, len, [&](float, float th) { return std::sin(th * r) * (0.5f - 0.5f * std::cos(th)); });
}

void rounded_analog_recipe(float x, float* out, std::size_t len) {
  const float a = -(0.5f + 6.0f * x);
  // Dividing by span makes every curve run from 1 towards -1, however steep. The 0.5 in a keeps
  // span above zero at x = 0.
  const float span = 1.0f - std::exp(a);
  each_sample(out, len, [&](float t, float) { return 1.0f - 2.0f * (1.0f - std::exp(a * t)) / span; });
}

void fm_1_1_recipe(float x, float* out, std::size_t len) {
  // x = 0 is a plain sine. Whole multiples of th in carrier and modulator keep the cycle closed
  // here and in the fm rows below.
  each_sample(out, len, [&](float, float th) { return std::sin(th + 8.0f * x * std::sin(th)); });
}

void fm_2_1_recipe(float x, float* out, std::size_t len) {
  each_sample(out, len, [&](float, float th) { return std::sin(th + 8.0f * x * std::sin(2.0f * th)); });
}

void fm_3_1_recipe(float x, float* out, std::size_t len) {
  each_sample(out, len, [&](float, float th) { return std::sin(th + 7.0f * x * std::sin(3.0f * th)); });
}

void fm_1_2_recipe(float x, float* out, std::size_t len) {
  each_sample(out, len, [&](float, float th) { return std::sin(2.0f * th + 7.0f * x * std::sin(th)); });
}

void fm_bell_recipe(float x, float* out, std::size_t len) {
  // Carrier 2 and modulator 7: x = 0 is a sine at the second harmonic, and x adds sidebands 7
  // harmonics apart.
  each_sample(out, len, [&](float, float th) { return std::sin(2.0f * th + 5.0f * x * std::sin(7.0f * th)); });
}

void fm_feedback_recipe(float x, float* out, std::size_t len) {
  // Two warm-up passes let the feedback memory settle into its periodic orbit.
  const float fb = 0.725f * x;
  // Kept across passes, so sample 0 of the last pass follows the end of a full cycle and not
  // silence.
  float y1 = 0.0f, y2 = 0.0f;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t n = 0; n < len; ++n) {
      const float th = kTwoPi * static_cast<float>(n) / static_cast<float>(len);
      const float y = std::sin(th + fb * (y1 + y2));
      // y2 must take the old y1 before y1 is replaced, or both would hold the same sample.
      y2 = y1;
      y1 = y;
      out[n] = y;
    }
  }
}

void fm_keys_recipe(float x, float* out, std::size_t len) {
  each_sample(out, len, [&](float, float th) {
    return std::sin(th + 2.2f * x * std::sin(th) + 0.25f * x * std::sin(14.0f * th)) +
           0.12f * (1.0f - x) * std::sin(2.0f * th);
  });
}

void fm_growl_recipe(float x, float* out, std::size_t len) {
  each_sample(out, len, [&](float, float th) {
    return std::sin(th + (1.0f + 4.0f * x) * std::sin(th + (0.5f + 2.5f * x) * std::sin(3.0f * th)));
  });
}

void bit_crush_recipe(float x, float* out, std::size_t len) {
  // Steps per unit fall from 64 to 2, so x = 1 leaves the five levels -1, -0.5, 0, 0.5 and 1. g
  // blends the rounding in by x = 0.125, which keeps x = 0 a clean sine.
  const float d = std::exp2(6.0f - 5.0f * x);
  const float g = std::min(8.0f * x, 1.0f);
  each_sample(out, len, [&](float, float th) {
    const float s = std::sin(th);
    return s + g * (std::round(d * s) / d - s);
  });
}

void stairs_recipe(float x, float* out, std::size_t len) {
  // Between 48 and 3 steps. Dividing by a - 1 puts the last step exactly at -1: a = 3 gives 1, 0,
  // -1.
  const float a = std::max(std::round(48.0f - 45.0f * x), 3.0f);
  each_sample(out, len, [&](float t, float) { return 1.0f - 2.0f * std::min(std::floor(t * a) / (a - 1.0f), 1.0f); });
}

void digital_grit_recipe(float x, float* out, std::size_t len) {
  const std::uint32_t c = whole<std::uint32_t>(std::floor(62.0f * x)) + 1u;
  each_sample(out, len, [&](float t, float) {
    const std::uint32_t p = whole<std::uint32_t>(std::floor(256.0f * t));
    // The mask drops product bits above the low eight. With x = 0.5, c is 32, and p = 100 gives
    // 100 ^ 800 = 836, masked to 68.
    const std::uint32_t v = (p ^ ((p >> 2) * c)) & 255u;
    return 0.4f * (1.0f - 2.0f * t) + 0.6f * (static_cast<float>(v) / 127.5f - 1.0f);
  });
}

void shaper_recipe(float x, float* out, std::size_t len) {
  const float p = 1.0f + 15.0f * x;
  const float k = std::floor(p);
  const float f = p - k;
  each_sample(out, len, [&](float, float th) {
    // Crossfades two whole harmonics in place of one fractional one, which would not close the
    // cycle: x = 0.5 gives p = 8.5, equal parts of 8 and 9.
    return 0.7f * std::sin(th) + 0.6f * ((1.0f - f) * std::sin(k * th) + f * std::sin((k + 1.0f) * th));
  });
}

void wavefolder_recipe(float x, float* out, std::size_t len) {
  // At x = 0 the outer sine just reaches its peak; at x = 1 it swings through three full turns
  // each way.
  each_sample(out, len, [&](float, float th) { return std::sin(kPi / 2.0f * (1.0f + 11.0f * x) * std::sin(th)); });
}

void rectified_recipe(float x, float* out, std::size_t len) {
  each_sample(out, len, [&](float, float th) {
    const float s = std::sin(th);
    // 0.64 and 1.27 are close to the means of the doubled half and full waves, 2/pi and 4/pi, so
    // little constant offset remains.
    const float h = 2.0f * std::max(s, 0.0f) - 0.64f;
    const float u = 2.0f * std::fabs(s) - 1.27f;
    // Both branches equal h at x = 0.5, so the morph from sine through half wave to full wave has
    // no jump.
    return x < 0.5f ? s + 2.0f * x * (h - s) : h + (2.0f * x - 1.0f) * (u - h);
  });
}

}  // namespace hm::recipes
