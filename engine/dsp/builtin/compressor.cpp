#include "engine/dsp/builtin/compressor.h"

#include <cmath>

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
  const float slope = 1.0f - 1.0f / ratio_;
  // The settings and the running state as locals, so the writes to the buffers cannot be
  // taken for them and the envelope stays in a register.
  const float threshold = threshold_db_, knee = knee_db_, range = range_db_, quiet = quiet_key_;
  const float attack = attack_coef_, release = release_coef_, makeup = makeup_gain_, mix = mix_;
  const bool filtered = key_hpf_on_, listen = key_listen_;
  std::array<Biquad, 2> filter = key_filter_;
  float reduction = reduction_db_;
  for (std::size_t i = 0; i < n; ++i) {
    const float xl = left[i], xr = right[i];
    float kl = sc ? sc->left[i] : xl;
    float kr = sc ? sc->right[i] : xr;
    if (filtered) {
      kl = filter[0].process(kl);
      kr = filter[1].process(kr);
    }
    const float key = linked_peak(kl, kr);
    taps_.push(0, linked_peak(xl, xr));
    taps_.push(3, sc ? key : 0.0f);

    // Below the knee's lower edge the gain computer gives 0: no logarithm needed.
    const float target =
        key < quiet ? 0.0f : nan_min(compressor_gain_reduction(level_db(key) - threshold, slope, knee), range);
    const float c = target > reduction ? attack : release;
    reduction = (reduction - target) * c + target;

    float ol, orr;
    if (listen) {
      ol = kl, orr = kr;
    } else {
      const float g = gain_from_db_approx(-reduction) * makeup;
      ol = xl * g * mix + xl * (1.0f - mix);
      orr = xr * g * mix + xr * (1.0f - mix);
    }
    left[i] = ol;
    right[i] = orr;
    taps_.push(1, listen ? key : linked_peak(ol, orr));
    taps_.push(2, reduction);
  }
  key_filter_ = filter;
  reduction_db_ = reduction;
  taps_.set().set_value(0, reduction_db_);
  taps_.set().set_value(1, sc ? 1.0f : 0.0f);
}

void Compressor::reset() {
  reduction_db_ = 0.0f;
  for (auto& f : key_filter_) f.clear();
}

}  // namespace hm
