/*
 * Turns a stereo pair down by one shared gain when its level, or that of an external key, passes a
 * threshold. apply_params turns the map into gliding targets and time coefficients; process then
 * takes each sample through detector, gain curve, envelope and dry/wet mix. Call prepare before
 * apply_params, because the coefficients and key filters are worked out from the rate it stores.
 */
#include "engine/dsp/classic/buscomp.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/classic/stepped.h"
#include "engine/util/decibels.h"
#include "engine/util/sound_limits.h"

namespace hm {

BusCompressor::BusCompressor() : taps_(TapSet::make(4, 0)) {}

void BusCompressor::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const float c = smoothing_step(0.02f, sample_rate);
  for (auto& s : controls_) s.coef = c;
  // The share of the distance left after one sample: 0.1 s at 48 kHz gives about 0.99979.
  auto coef_s = [&](float t) { return std::exp(-1.0f / (sample_rate * t)); };
  auto_fast_release_ = coef_s(0.1f);
  auto_slow_release_ = coef_s(1.2f);
  auto_slow_attack_ = coef_s(0.4f);
  designed_hz_ = 0.0f;  // the next apply_params designs the key filters for this rate
  taps_.prepare(sample_rate);
  primed_ = false;
}

void BusCompressor::apply_params(const ParamMap& p) {
  controls_[kThreshold].target = param_f32(p, "threshold_db", -10.0f);
  const double ratio = snap_buscomp_param("ratio", param_f32(p, "ratio", 4.0f));
  // The part of each dB over the threshold to remove: ratio 4 gives 0.75, so 8 dB over loses 6 and
  // comes out 2 over.
  controls_[kSlope].target = 1.0f - 1.0f / static_cast<float>(ratio);
  controls_[kMakeup].target = db_to_gain(param_f32(p, "makeup_db", 0.0f));
  controls_[kMix].target = std::clamp(param_f32(p, "mix", 1.0f), 0.0f, 1.0f);
  const double attack_ms = snap_buscomp_param("attack_ms", param_f32(p, "attack_ms", 10.0f));
  attack_coef_ = dynamics_time_coef(static_cast<float>(attack_ms), sample_rate_);
  const double release_s = snap_buscomp_param("release_s", param_f32(p, "release_s", 0.6f));
  release_coef_ = dynamics_time_coef(static_cast<float>(1000.0 * release_s), sample_rate_);

  const bool auto_release = param_f32(p, "auto_release", 1.0f) > 0.5f;
  // Leaving automatic release continues from the reduction that was shown, not from the
  // fast envelope alone.
  if (auto_release_ && !auto_release) main_db_ = nan_max(main_db_, slow_db_);
  auto_release_ = auto_release;

  const float hpf_hz = param_f32(p, "sc_hpf_hz", 20.0f);
  if (std::fabs(hpf_hz - designed_hz_) > 0.001f) {
    designed_hz_ = hpf_hz;
    hpf_on_ = hpf_hz > 20.5f;
    const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, sample_rate_, hpf_hz, 0.707f, 0.0f);
    // Only the coefficients change; the filters keep their memory and run on without a restart.
    for (auto& f : hpf_) f.coeffs = hp;
  }
  // The first call after prepare starts at the settings instead of gliding to them.
  if (!primed_) {
    for (auto& s : controls_) s.jump();
    primed_ = true;
  }
}

void BusCompressor::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = left.size();
  const Sidechain* sc = usable_sidechain(ctx, n);
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& s : controls_) s.advance();
    const float xl = left[i], xr = right[i];
    taps_.push(0, linked_peak(xl, xr));
    const float kl = sc ? sc->left[i] : xl;
    const float kr = sc ? sc->right[i] : xr;
    // The filters always run, so switching the high-pass on starts from a settled state.
    const float fl = hpf_[0].process(kl), fr = hpf_[1].process(kr);
    const float level = hpf_on_ ? linked_peak(fl, fr) : linked_peak(kl, kr);
    // Pushed even without a key, so this tap gets as many samples as the others.
    taps_.push(3, sc ? level : 0.0f);

    const float over = level_db(level) - controls_[kThreshold].value;
    const float slope = controls_[kSlope].value;
    const float gr = compressor_gain_reduction(over, slope, 3.0f);  // fixed 3 dB knee

    float reduction;
    if (auto_release_) {
      // Moves towards `gr`, keeping the coefficient's share of the gap: from 0 towards 6 dB with
      // 0.9 gives 0.6.
      main_db_ = (main_db_ - gr) * (gr > main_db_ ? attack_coef_ : auto_fast_release_) + gr;
      // Takes 0.4 s to rise, so a single hit barely lifts it, while long compression does and then
      // holds the release back.
      slow_db_ = (slow_db_ - gr) * (gr > slow_db_ ? auto_slow_attack_ : auto_slow_release_) + gr;
      // Ends the decay at exact zero instead of letting it shrink into denormal numbers.
      if (main_db_ < 0.000001f) main_db_ = 0.0f;
      if (slow_db_ < 0.000001f) slow_db_ = 0.0f;
      reduction = nan_max(main_db_, slow_db_);
    } else {
      main_db_ = (main_db_ - gr) * (gr > main_db_ ? attack_coef_ : release_coef_) + gr;
      if (main_db_ < 0.000001f) main_db_ = 0.0f;
      // Keeps the idle slow envelope from bringing back an older, deeper reduction when automatic
      // release returns.
      slow_db_ = std::min(slow_db_, main_db_);
      reduction = main_db_;
    }

    const float g = controls_[kMakeup].value * gain_from_db(-reduction);
    const float mix = controls_[kMix].value;
    // Make-up gain is part of `g`, so it acts on the wet share only; a mix of 0 returns the input.
    const float ol = xl + (xl * g - xl) * mix;
    const float orr = xr + (xr * g - xr) * mix;
    left[i] = ol;
    right[i] = orr;
    taps_.push(1, linked_peak(ol, orr));
    taps_.push(2, reduction);
  }
  TapSet& set = taps_.set();
  set.set_value(0, auto_release_ ? nan_max(main_db_, slow_db_) : main_db_);
  set.set_value(1, sc ? 1.0f : 0.0f);
  set.set_value(2, auto_release_ ? slow_db_ : 0.0f);
  // Written as a negated test so that a NaN in either envelope, which fails every comparison, also
  // triggers the reset.
  if (!(main_db_ <= kDeepestReductionDb && slow_db_ <= kDeepestReductionDb)) reset();
}

// Settings, coefficients and gliding controls stay as they are.
void BusCompressor::reset() {
  main_db_ = slow_db_ = 0.0f;
  for (auto& f : hpf_) f.clear();
}

}  // namespace hm
