#include "engine/dsp/builtin/deesser.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/filters/biquad_lanes.h"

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
  for (std::size_t at = 0; at < left.size(); at += kChunk)
    split(left.data() + at, right.data() + at, std::min(kChunk, left.size() - at));
  TapSet& set = taps_.set();
  set.set_value(0, reduction_db_);
  set.set_value(1, level_db(envelope_));
}

void DeEsser::split(float* left, float* right, std::size_t n) {
  // In stages: the filters and the two smoothers sample by sample, the detector, the excess
  // over the threshold and the gains as plain loops over the chunk.
  float low_l[kChunk], low_r[kChunk], envelope[kChunk], reduction[kChunk], mid[kChunk];
  // Lanes: low left, low right, high left, high right; one section step per stage. The
  // detector's envelope runs in the same loop, so its recurrence overlaps the filters', with
  // its choices as blends: they follow the audio and would be mispredicted as branches.
  BiquadLanes first = BiquadLanes::load(low_split_[0], low_split_[2], high_split_[0], high_split_[2]);
  BiquadLanes second = BiquadLanes::load(low_split_[1], low_split_[3], high_split_[1], high_split_[3]);
  const float attack = attack_coef_, release = release_coef_;
  float env = envelope_;
  for (std::size_t i = 0; i < n; ++i) {
    const StereoLanes y = second.process(first.process(StereoLanes{left[i], right[i], left[i], right[i]}));
    low_l[i] = y[0];
    low_r[i] = y[1];
    const float hl = std::fabs(y[2]), hr = std::fabs(y[3]);
    const float a = blend(hl > hr || hr != hr, hl, hr);  // the linked peak, a NaN side yielding
    env = (env - a) * blend(a > env, attack, release) + a;
    envelope[i] = env;
  }
  first.flush_tiny();
  second.flush_tiny();
  first.store(low_split_[0], low_split_[2], high_split_[0], high_split_[2]);
  second.store(low_split_[1], low_split_[3], high_split_[1], high_split_[3]);
  // In silence both followers would otherwise settle on subnormal values for good.
  envelope_ = flush_tiny(env);
  const float threshold = threshold_db_, amount = amount_db_, quiet = quiet_envelope_;
  // Two loops, each simple enough to vectorise. Under the threshold the excess is 0.
  for (std::size_t i = 0; i < n; ++i) reduction[i] = nan_max(level_db(envelope[i]) - threshold, 0.0f);
  for (std::size_t i = 0; i < n; ++i) reduction[i] = nan_min(amount, envelope[i] < quiet ? 0.0f : reduction[i]);
  float smoothed = reduction_db_;
  for (std::size_t i = 0; i < n; ++i) {
    // A fixed factor per sample: the reduction settles twice as fast at twice the rate.
    smoothed = (smoothed - reduction[i]) * 0.995f + reduction[i];
    reduction[i] = smoothed;
  }
  reduction_db_ = flush_tiny(smoothed);

  TapSet& set = taps_.set();
  for (std::size_t i = 0; i < n; ++i) mid[i] = (left[i] + right[i]) * 0.5f;
  set.taps[2].write_block(mid, n);
  for (std::size_t i = 0; i < n; ++i) {
    const float g = reduction[i] == 0.0f ? 1.0f : gain_from_db_approx(-reduction[i]);
    // What is turned down is the input less its low band, not the detector's high band.
    const float out_l = low_l[i] + g * (left[i] - low_l[i]);
    const float out_r = low_r[i] + g * (right[i] - low_r[i]);
    left[i] = out_l;
    right[i] = out_r;
    mid[i] = (out_l + out_r) * 0.5f;
  }
  set.taps[3].write_block(mid, n);
  taps_.push_block(0, reduction, n);
  taps_.push_block(1, envelope, n);
}

void DeEsser::reset() {
  envelope_ = 0.0f;
  reduction_db_ = 0.0f;
  for (auto& f : low_split_) f.clear();
  for (auto& f : high_split_) f.clear();
}

}  // namespace hm
