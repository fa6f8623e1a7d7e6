#include "engine/dsp/builtin/compressor.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/filters/biquad_lanes.h"

namespace hm {

Compressor::Compressor() : taps_(TapSet::make(4, 0)) {}

void Compressor::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void Compressor::apply_params(const ParamMap& p) {
  threshold_db_ = param_f32(p, "threshold_db", -18.0f);
  ratio_ = nan_max(param_f32(p, "ratio", 3.0f), 1.0f);
  knee_db_ = param_f32(p, "knee_db", 6.0f);
  attack_coef_ = dynamics_time_coef(param_f32(p, "attack_ms", 10.0f), sample_rate_);
  release_coef_ = dynamics_time_coef(param_f32(p, "release_ms", 120.0f), sample_rate_);
  makeup_gain_ = db_to_gain(param_f32(p, "makeup_db", 0.0f));
  mix_ = param_f32(p, "mix", 1.0f);
  range_db_ = nan_max(param_f32(p, "range_db", 60.0f), 0.0f);
  const float hpf_hz = param_f32(p, "key_hpf_hz", 20.0f);
  key_hpf_on_ = hpf_hz > 20.5f;
  // Designed even while off, so turning it on later starts from the right curve; the
  // state words stay, so a redesign does not click.
  const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, sample_rate_, hpf_hz, 0.707f, 0.0f);
  for (auto& f : key_filter_) f.coeffs = hp;
  key_listen_ = param_f32(p, "key_listen", 0.0f) > 0.5f;
  // A hair under the knee's lower edge, so keys near it take the exact path.
  quiet_key_ = db_to_gain(threshold_db_ - nan_max(knee_db_, 0.0f) / 2.0f) * 0.999f;
}

void Compressor::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = left.size();
  const Sidechain* sc = usable_sidechain(ctx, n);
  for (std::size_t at = 0; at < n; at += kChunk) {
    const std::size_t m = std::min(kChunk, n - at);
    compress(left.data() + at, right.data() + at, sc ? sc->left.data() + at : nullptr,
             sc ? sc->right.data() + at : nullptr, m);
  }
  taps_.set().set_value(0, reduction_db_);
  taps_.set().set_value(1, sc ? 1.0f : 0.0f);
}

void Compressor::compress(float* left, float* right, const float* key_left, const float* key_right, std::size_t n) {
  // In stages: the key filter and the envelope sample by sample, the levels, the gain computer
  // and the gains as plain loops over the chunk.
  float kl[kChunk], kr[kChunk], key[kChunk], level[kChunk], reduction[kChunk];
  const float* const source_l = key_left ? key_left : left;
  const float* const source_r = key_right ? key_right : right;
  if (key_hpf_on_) {
    BiquadLanes filter = BiquadLanes::load(key_filter_[0], key_filter_[1]);
    for (std::size_t i = 0; i < n; ++i) {
      const StereoLanes y = filter.process(StereoLanes{source_l[i], source_r[i], 0.0f, 0.0f});
      kl[i] = y[0];
      kr[i] = y[1];
    }
    filter.flush_tiny();
    filter.store(key_filter_[0], key_filter_[1]);
  } else {
    std::copy_n(source_l, n, kl);
    std::copy_n(source_r, n, kr);
  }
  for (std::size_t i = 0; i < n; ++i) {
    key[i] = linked_peak(kl[i], kr[i]);
    level[i] = linked_peak(left[i], right[i]);
  }
  taps_.push_block(0, level, n);
  if (key_left) {
    taps_.push_block(3, key, n);
  } else {
    std::fill_n(level, n, 0.0f);
    taps_.push_block(3, level, n);
  }

  const float slope = 1.0f - 1.0f / ratio_;
  const float threshold = threshold_db_, knee = knee_db_, range = range_db_, quiet = quiet_key_;
  for (std::size_t i = 0; i < n; ++i) {
    // Below the knee's lower edge the gain computer gives 0.
    const float target = nan_min(compressor_gain_reduction(level_db(key[i]) - threshold, slope, knee), range);
    reduction[i] = key[i] < quiet ? 0.0f : target;
  }
  const float attack = attack_coef_, release = release_coef_;
  float envelope = reduction_db_;
  for (std::size_t i = 0; i < n; ++i) {
    const float target = reduction[i];
    const float c = target > envelope ? attack : release;
    envelope = (envelope - target) * c + target;
    reduction[i] = envelope;
  }
  // In silence the release would leave the envelope on a subnormal value for good.
  reduction_db_ = flush_tiny(envelope);

  if (key_listen_) {
    std::copy_n(kl, n, left);
    std::copy_n(kr, n, right);
    taps_.push_block(1, key, n);
  } else {
    const float makeup = makeup_gain_, mix = mix_;
    for (std::size_t i = 0; i < n; ++i) {
      const float g = gain_from_db_approx(-reduction[i]) * makeup;
      const float xl = left[i], xr = right[i];
      const float ol = xl * g * mix + xl * (1.0f - mix);
      const float orr = xr * g * mix + xr * (1.0f - mix);
      left[i] = ol;
      right[i] = orr;
      level[i] = linked_peak(ol, orr);
    }
    taps_.push_block(1, level, n);
  }
  taps_.push_block(2, reduction, n);
}

void Compressor::reset() {
  reduction_db_ = 0.0f;
  for (auto& f : key_filter_) f.clear();
}

}  // namespace hm
