#include "engine/dsp/modfx/phaser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {

Phaser::Phaser() : taps_(TapSet::make(2, 0)) { set_glide(controls_, kUnpreparedGlide); }

void Phaser::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  set_glide(controls_, glide_coef(0.02f, sample_rate));
  taps_.prepare(sample_rate);
  reset();
}

void Phaser::apply_params(const ParamMap& params) {
  const std::size_t stages =
      std::clamp<std::size_t>(round_to<std::size_t>(param_or(params, "stages", 6)), 2, kMaxStages);
  if (stages != stages_) {
    previous_stages_ = stages_;
    stages_ = stages;
    stage_fade_ = 1.0f;
  }
  rate_hz_ = param_f32(params, "rate_hz", 0.4);
  sync_ = param_f32(params, "sync", 0);
  controls_[kDepth].set_target(param_f32(params, "depth", 0.7));
  controls_[kFeedback].set_target(param_f32(params, "feedback", 0.3));
  controls_[kCenter].set_target(param_f32(params, "center_hz", 800));
  controls_[kSpread].set_target(param_f32(params, "spread", 90) / 360.0f);
  controls_[kMix].set_target(param_f32(params, "mix", 0.5));
}

void Phaser::reset() {
  stage_fade_ = 0.0f;
  lfo_.clear();
  chains_ = {};
  feedback_sample_ = {};
  snap_all(controls_);
}

float Phaser::corner_hz(float center, float depth, float phase) const {
  const float f = center * std::exp2(2.5f * depth * lfo_sine(phase));
  return clamp_to(f, 20.0f, 0.45f * sample_rate_);
}

Phaser::Pair Phaser::run_chains(Pair x, Pair corner, float feedback) {
  Pair a, in, wet;
  for (std::size_t c = 0; c < 2; ++c) {
    const float t = std::tan(std::numbers::pi_v<float> * corner[c] / sample_rate_);
    a[c] = (t - 1.0f) / (t + 1.0f);
    in[c] = x[c] + feedback * feedback_sample_[c];
  }
  std::array<Pair, kMaxStages> outs;
  for (std::size_t k = 0; k < kMaxStages; ++k)
    for (std::size_t c = 0; c < 2; ++c) {
      Stage& s = chains_[k][c];
      const float y = a[c] * in[c] + s.in - a[c] * s.out;
      s.in = flush_state(in[c]);
      s.out = flush_state(y);
      outs[k][c] = y;
      in[c] = y;
    }
  for (std::size_t c = 0; c < 2; ++c) {
    wet[c] = outs[previous_stages_ - 1][c] * stage_fade_ + outs[stages_ - 1][c] * (1.0f - stage_fade_);
    feedback_sample_[c] = flush_state(wet[c]);
  }
  return wet;
}

void Phaser::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = std::min(left.size(), right.size());
  const LfoBlock lfo = lfo_.block(ctx, sample_rate_, rate_hz_, sync_, n);
  const float fade_step = 1.0f / (0.01f * sample_rate_);
  float corner_left = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    stage_fade_ = std::max(stage_fade_ - fade_step, 0.0f);
    const float spread = controls_[kSpread].step();
    const float center = controls_[kCenter].step();
    const float feedback = controls_[kFeedback].step();
    const float depth = controls_[kDepth].step();
    const float p = static_cast<float>(lfo.start_phase + static_cast<double>(i) * lfo.increment);
    const float xl = left[i], xr = right[i];
    corner_left = corner_hz(center, depth, wrap_phase(p));
    const Pair wet = run_chains({xl, xr}, {corner_left, corner_hz(center, depth, wrap_phase(p + spread))}, feedback);
    const float mix = controls_[kMix].step();
    const float out_l = (1.0f - mix) * xl + mix * wet[0];
    const float out_r = (1.0f - mix) * xr + mix * wet[1];

    left[i] = out_l;
    right[i] = out_r;
    push_peaks(taps_, xl, xr, out_l, out_r);
  }
  TapSet& set = taps_.set();
  write_lfo_readouts(set, lfo_, lfo);
  set.set_value(kCornerHz, corner_left);
}

}  // namespace hm
