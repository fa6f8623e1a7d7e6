#include "engine/dsp/builtin/deesser.h"

#include <cmath>

#include "engine/dsp/builtin/dynamics.h"

namespace hm {

DeEsser::DeEsser() : taps_(TapSet::make(2, 2)) {
  attack_coef_ = std::exp(-1.0f / (sample_rate_ * 0.0005f));
  release_coef_ = std::exp(-1.0f / (sample_rate_ * 0.04f));
}

void DeEsser::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
  attack_coef_ = std::exp(-1.0f / (sample_rate_ * 0.0005f));
  release_coef_ = std::exp(-1.0f / (sample_rate_ * 0.04f));
}

void DeEsser::apply_params(const ParamMap& p) {
  const float freq = param_f32(p, "freq", 6000.0f);
  const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, sample_rate_, freq, 0.707f, 0.0f);
  const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, sample_rate_, freq, 0.707f, 0.0f);
  for (auto& f : low_split_) f.coeffs = lp;
  for (auto& f : high_split_) f.coeffs = hp;
  threshold_db_ = param_f32(p, "threshold_db", -30.0f);
  amount_db_ = param_f32(p, "amount_db", 8.0f);
  quiet_envelope_ = db_to_gain(threshold_db_) * 0.999f;  // a hair under, so levels near it take the exact path
}

void DeEsser::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  TapSet& set = taps_.set();
  Tap& scope_in = set.taps[2];
  Tap& scope_out = set.taps[3];
  // Filters, settings and the running state as locals, so the writes to the buffers cannot be
  // taken for them and they stay in registers.
  std::array<Biquad, 4> low = low_split_, high = high_split_;
  const float attack = attack_coef_, release = release_coef_, quiet = quiet_envelope_;
  const float threshold = threshold_db_, amount = amount_db_;
  float envelope = envelope_, reduction = reduction_db_;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float xl = left[i], xr = right[i];
    const float low_l = low[1].process(low[0].process(xl));
    const float low_r = low[3].process(low[2].process(xr));
    const float high_l = high[1].process(high[0].process(xl));
    const float high_r = high[3].process(high[2].process(xr));
    const float a = linked_peak(high_l, high_r);
    const float c = a > envelope ? attack : release;
    envelope = (envelope - a) * c + a;
    // Under the threshold the excess is 0: no logarithm needed.
    const float over = envelope < quiet ? 0.0f : nan_max(level_db(envelope) - threshold, 0.0f);
    const float target = nan_min(amount, over);
    // A fixed factor per sample: the reduction settles twice as fast at twice the rate.
    reduction = (reduction - target) * 0.995f + target;
    const float g = reduction == 0.0f ? 1.0f : gain_from_db_approx(-reduction);
    scope_in.write((xl + xr) * 0.5f);
    // What is turned down is the input less its low band, not the detector's high band.
    const float out_l = low_l + g * (xl - low_l);
    const float out_r = low_r + g * (xr - low_r);
    left[i] = out_l;
    right[i] = out_r;
    scope_out.write((out_l + out_r) * 0.5f);
    taps_.push(0, reduction);
    taps_.push(1, envelope);
  }
  low_split_ = low;
  high_split_ = high;
  envelope_ = envelope;
  reduction_db_ = reduction;
  set.set_value(0, reduction_db_);
  set.set_value(1, level_db(envelope_));
}

void DeEsser::reset() {
  envelope_ = 0.0f;
  reduction_db_ = 0.0f;
  for (auto& f : low_split_) f.clear();
  for (auto& f : high_split_) f.clear();
}

}  // namespace hm
