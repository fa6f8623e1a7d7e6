/*
 * Splits the stereo signal into mid and side, filters and scales the side, then rebuilds left and
 * right. apply_params designs the side filter with the rate from prepare, so prepare comes first.
 * process also keeps running power averages across blocks, from which it derives the correlation
 * and side-to-mid readouts.
 */
#include "engine/dsp/more/imager.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

StereoImager::StereoImager() : taps_(TapSet::make(0, 2)) {}

void StereoImager::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void StereoImager::apply_params(const ParamMap& params) {
  width_ = param_f32(params, "width", 1.0);
  const float m = param_f32(params, "mono_below", 0.0);
  // Settings under 20 Hz count as off, so 10 leaves the side unfiltered.
  mono_low_ = m >= 20.0f;
  // Designed even while off so switching on starts from settled coefficients.
  const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, sample_rate_, nan_max(m, 20.0f), 0.707f, 0.0f);
  for (Biquad& s : side_hp_) s.coeffs = hp;
  output_ = db_to_gain(param_f32(params, "output_db", 0.0));
}

void StereoImager::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  // One-pole averaging with a time constant of 0.15 s, which is 7200 samples at 48 kHz.
  const float a = 1.0f - std::exp(-1.0f / (0.15f * sample_rate_));
  Tap& scope_l = taps_.set().taps[0];
  Tap& scope_r = taps_.set().taps[1];
  float peak_l = 0.0f, peak_r = 0.0f;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float l = left[i], r = right[i];
    float side = (l - r) * 0.5f;
    if (mono_low_) side = side_hp_[1].process(side_hp_[0].process(side));
    const float mid = (l + r) * 0.5f;
    // With left 0.8 and right 0.2, mid is 0.5 and side 0.3. Width 2 gives 1.1 and -0.1 before the
    // trim, and width 0 gives 0.5 on both.
    side *= width_;
    const float out_l = (mid + side) * output_;
    const float out_r = (mid - side) * output_;
    left[i] = out_l;
    right[i] = out_r;
    scope_l.write(out_l);
    scope_r.write(out_r);
    corr_[0] += (out_l * out_r - corr_[0]) * a;
    corr_[1] += (out_l * out_l - corr_[1]) * a;
    corr_[2] += (out_r * out_r - corr_[2]) * a;
    corr_[3] += (mid * mid - corr_[3]) * a;
    side_power_ += (side * side - side_power_) * a;
    peak_l = nan_max(peak_l, std::abs(out_l));
    peak_r = nan_max(peak_r, std::abs(out_r));
  }
  TapSet& set = taps_.set();
  const float s = std::sqrt(corr_[1] * corr_[2]);
  // Near silence reads 0 instead of dividing by almost nothing, and the clamp catches rounding
  // past 1.
  set.set_value(kCorrelation, s > 1e-12f ? std::clamp(corr_[0] / s, -1.0f, 1.0f) : 0.0f);
  const float mid2 = corr_[3];
  set.set_value(kSideToMidDb,
                mid2 > 1e-12f ? 10.0f * std::log10(nan_max(side_power_, 1e-12f) / mid2) : -120.0f);
  set.set_value(kPeakLeft, peak_l);
  set.set_value(kPeakRight, peak_r);
}

void StereoImager::reset() {
  // The averages are cleared along with the filters, so the readouts start afresh too.
  for (Biquad& s : side_hp_) s.clear();
  corr_.fill(0.0f);
  side_power_ = 0.0f;
}

}  // namespace hm
