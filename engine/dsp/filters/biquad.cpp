/*
 * Turns a filter kind, frequency, Q and gain into the five coefficients that Biquad::process runs
 * on. The inputs are bounded first, the terms the kinds share are worked out once, and the switch
 * then fills in one kind's polynomials. No state is kept between calls.
 */
#include "engine/dsp/filters/biquad.h"

#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

BiquadCoeffs biquad_design(BiquadKind kind, float sample_rate, float freq_hz, float q,
                           float gain_db) {
  constexpr float kTwoPi = 6.2831855f;
  // Staying below half the rate keeps w0 under pi, so the sine, and with it alpha, stays positive.
  // At 48 kHz a request for 30 kHz becomes 23520 Hz.
  const float f = nan_min(nan_max(freq_hz, 10.0f), 0.49f * sample_rate);
  const float w0 = f * kTwoPi / sample_rate;
  const float s = std::sin(w0);
  const float c = std::cos(w0);
  const float alpha = s / (2.0f * nan_max(q, 0.05f));
  // Divided by 40, not 20, because Peak reaches a * a at its centre: +12 dB gives a of about 1.995
  // and a gain of about 3.98.
  const float a = std::pow(10.0f, gain_db / 40.0f);
  const float sa = 2.0f * std::sqrt(a) * alpha;

  float b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (kind) {
    case BiquadKind::LowPass:
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
    case BiquadKind::HighPass:
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
    case BiquadKind::Peak:
      b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a;
      a0 = 1 + alpha / a, a1 = -2 * c, a2 = 1 - alpha / a;
      break;
    case BiquadKind::LowShelf:
      b0 = a * ((a + 1) - (a - 1) * c + sa);
      b1 = 2 * a * ((a - 1) - (a + 1) * c);
      b2 = a * ((a + 1) - (a - 1) * c - sa);
      a0 = (a + 1) + (a - 1) * c + sa;
      a1 = -2 * ((a - 1) + (a + 1) * c);
      a2 = (a + 1) + (a - 1) * c - sa;
      break;
    case BiquadKind::HighShelf:
      b0 = a * ((a + 1) + (a - 1) * c + sa);
      b1 = -2 * a * ((a - 1) + (a + 1) * c);
      b2 = a * ((a + 1) + (a - 1) * c - sa);
      a0 = (a + 1) - (a - 1) * c + sa;
      a1 = 2 * ((a - 1) - (a + 1) * c);
      a2 = (a + 1) - (a - 1) * c - sa;
      break;
    case BiquadKind::BandPass:
      b0 = alpha, b1 = 0, b2 = -alpha;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      break;
  }
  // Biquad::process has no a0 term, so it is divided out here.
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace hm
