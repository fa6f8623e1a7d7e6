/*
 * Adds harmonics of the low band to a stereo signal, in place. process works in chunks of 32
 * frames: a chunk first moves the crossover and redesigns the filters if it has shifted, then each
 * frame splits both channels, shapes the mono low band against its envelope, filters the result
 * and sums the parts. prepare has to run first, since it sets the smoothing rates and the filters;
 * apply_params only sets targets that the smoothers then approach.
 */
#include "engine/dsp/color/bassenh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {

BassEnhancer::BassEnhancer()
    : meters_(TapSet::make(0, 3)), designed_freq_(std::numeric_limits<float>::quiet_NaN()) {}

void BassEnhancer::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  // The crossover steps once per 32-frame chunk, the gains every frame.
  controls_[kFreq].coef = 1.0f - std::exp(-1.0f / (0.03f * sample_rate / 32.0f));
  const float frame_coef = 1.0f - std::exp(-1.0f / (0.02f * sample_rate));
  for (std::size_t c = kHarmonics; c < kControls; ++c) controls_[c].coef = frame_coef;
  // Stays NaN even though the filters are designed just below, so the first chunk designs them
  // again at the smoothed frequency.
  designed_freq_ = std::numeric_limits<float>::quiet_NaN();
  const float f = controls_[kFreq].value;
  design_filters(f > 0.0f ? f : 100.0f);
  meters_.prepare(sample_rate);
}

void BassEnhancer::apply_params(const ParamMap& params) {
  controls_[kFreq].set_target(clamp_to(param_f32(params, "freq", 100), 20.0f, 400.0f));
  controls_[kHarmonics].set_target(clamp_to(param_f32(params, "harmonics", 0.5), 0.0f, 1.0f));
  controls_[kBass].set_target(db_to_gain(param_f32(params, "bass_db", 0)));
  controls_[kOutput].set_target(db_to_gain(param_f32(params, "output_db", 0)));
}

void BassEnhancer::design_filters(float f) {
  // Two Butterworth sections in series make each fourth-order band. Low and high are both 6 dB
  // down at f and add up to a flat level, so with unit gains and no harmonics only the phase
  // changes.
  constexpr float kQ = 0.70710677f;
  const BiquadCoeffs low = biquad_design(BiquadKind::LowPass, sample_rate_, f, kQ, 0.0f);
  const BiquadCoeffs high = biquad_design(BiquadKind::HighPass, sample_rate_, f, kQ, 0.0f);
  const BiquadCoeffs top = biquad_design(BiquadKind::LowPass, sample_rate_, 6.0f * f, kQ, 0.0f);
  for (std::size_t i : {kLeftLow, kRightLow}) sections_[i].coeffs = sections_[i + 1].coeffs = low;
  for (std::size_t i : {kLeftHigh, kRightHigh, kHarmHigh}) sections_[i].coeffs = sections_[i + 1].coeffs = high;
  sections_[kHarmLow].coeffs = sections_[kHarmLow + 1].coeffs = top;
  release_ = std::exp(-1.0f / (0.06f * sample_rate_));
}

void BassEnhancer::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t n = std::min(left.size(), right.size());
  TapSet& set = meters_.set();
  auto pair = [&](std::size_t first, float x) { return sections_[first + 1].process(sections_[first].process(x)); };
  float harm_peak = 0.0f, out_peak = 0.0f;
  for (std::size_t start = 0; start < n; start += 32) {
    const float f = controls_[kFreq].step();
    if (!(std::fabs(designed_freq_ - f) <= 0.01f)) {  // NaN: nothing designed since prepare
      designed_freq_ = f;
      design_filters(f);
    }
    const std::size_t end = std::min(n, start + 32);
    for (std::size_t i = start; i < end; ++i) {
      const float a = controls_[kHarmonics].step();
      const float b = controls_[kBass].step();
      const float g = controls_[kOutput].step();
      const float xl = left[i] + 1e-20f, xr = right[i] + 1e-20f;
      const float low_l = pair(kLeftLow, xl), high_l = pair(kLeftHigh, xl);
      const float low_r = pair(kRightLow, xr), high_r = pair(kRightHigh, xr);
      const float e = (low_l + low_r) * 0.5f;
      const float mag = std::fabs(e);
      // Instant attack, 60 ms exponential release. The envelope is at least mag after this line,
      // so e / envelope_ stays within -1..1, where the polynomials are bounded by 1 too.
      envelope_ = envelope_ < mag ? mag : mag + (envelope_ - mag) * release_;
      float gen = 1e-20f;
      if (envelope_ > 1e-5f) {
        const float u = clamp_to(e / std::max(envelope_, 1e-6f), -1.0f, 1.0f);
        const float u2 = u * u;
        const float t2 = 2.0f * u2 - 1.0f;
        const float t3 = 4.0f * u2 * u - 3.0f * u;
        const float t4 = 8.0f * u2 * u2 - 8.0f * u2 + 1.0f;
        // Multiplying by the envelope restores the level that the division took out, so the
        // balance of the harmonics is the same for quiet and loud notes. At a peak, u = 1 makes
        // all three terms 1 and gen 1.7 times the envelope.
        gen = (0.9f * t2 + 0.55f * t3 + 0.25f * t4) * envelope_ + 1e-20f;
      }
      const float k = pair(kHarmLow, pair(kHarmHigh, gen));
      // Has to come before left[i] and right[i] are overwritten below.
      set.taps[0].write((left[i] + right[i]) * 0.5f);
      const float added = 1.3f * a * k;
      const float out_l = (low_l * b + high_l + added) * g;
      const float out_r = (low_r * b + high_r + added) * g;
      left[i] = out_l;
      right[i] = out_r;
      set.taps[1].write((out_l + out_r) * 0.5f);
      set.taps[2].write(added);
      harm_peak = nan_max(harm_peak, std::fabs(added));
      out_peak = nan_max(out_peak, nan_max(std::fabs(out_l), std::fabs(out_r)));
    }
  }
  set.set_value(0, envelope_);
  set.set_value(1, harm_peak);
  set.set_value(2, out_peak);
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

// Clears signal memory only: the coefficients, designed_freq_ and the smoothers stay, so process
// can go on without a new prepare.
void BassEnhancer::reset() {
  for (auto& s : sections_) s.clear();
  envelope_ = 0.0f;
}

}  // namespace hm
