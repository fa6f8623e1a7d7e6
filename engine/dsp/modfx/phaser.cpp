#include "engine/dsp/modfx/phaser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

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

void Phaser::clear_chains() {
  chains_ = {};
  feedback_sample_ = {};
}

void Phaser::reset() {
  stage_fade_ = 0.0f;
  lfo_.clear();
  clear_chains();
  snap_all(controls_);
}

float Phaser::corner_hz(float center, float depth, float phase) const {
  const float f = center * std::exp2(2.5f * depth * lfo_sine(phase));
  return clamp_to(f, 20.0f, 0.45f * sample_rate_);
}

namespace {

using Lanes = float __attribute__((vector_size(8)));  // left, right
using LaneBits = std::int32_t __attribute__((vector_size(8)));

Lanes flush_lanes(Lanes v) {
  const Lanes magnitude = reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & 0x7fffffff);
  return magnitude < 1e-20f ? Lanes{} : v;
}

}  // namespace

// Stage k's stored input is stage k - 1's stored output (both are the same flushed sample), so
// a channel's chain is held as 13 values: the chain's last input, then each stage's last
// output. They stay in registers over the stretch.
void Phaser::run_chains(std::span<float> left, std::span<float> right, std::span<const Pair> a,
                        std::span<const float> feedback, std::span<const float> fade, std::span<Pair> wet) {
  std::array<Lanes, kMaxStages + 1> z;
  z[0] = Lanes{chains_[0][0].in, chains_[0][1].in};
  for (std::size_t k = 0; k < kMaxStages; ++k) z[k + 1] = Lanes{chains_[k][0].out, chains_[k][1].out};
  Lanes fed{feedback_sample_[0], feedback_sample_[1]};
  const std::size_t now = stages_ - 1, before = previous_stages_ - 1;
  for (std::size_t j = 0; j < wet.size(); ++j) {
    const Lanes coef{a[j][0], a[j][1]};
    Lanes in = Lanes{left[j], right[j]} + feedback[j] * fed;
    std::array<Lanes, kMaxStages> outs;
    for (std::size_t k = 0; k < kMaxStages; ++k) {
      const Lanes y = coef * in + z[k] - coef * z[k + 1];
      z[k] = flush_lanes(in);
      outs[k] = y;
      in = y;
    }
    z[kMaxStages] = flush_lanes(in);
    const Lanes w = outs[before] * fade[j] + outs[now] * (1.0f - fade[j]);
    fed = flush_lanes(w);
    wet[j] = {w[0], w[1]};
  }
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t k = 0; k < kMaxStages; ++k) {
      chains_[k][c].in = z[k][c];
      chains_[k][c].out = z[k + 1][c];
    }
    feedback_sample_[c] = fed[c];
  }
}

// A block goes through in stretches and each stretch in three passes: the controls and the
// all-pass coefficients of every frame (sines, exponentials and tangents that depend on no
// earlier frame, so their latencies overlap), then the chains, which carry from frame to
// frame, then the mix and the meters. The coefficients go one function at a time over the
// stretch: a loop around one library call keeps little live across it, where a loop around
// all six spilled and reloaded its values at every call.
void Phaser::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = std::min(left.size(), right.size());
  const LfoBlock lfo = lfo_.block(ctx, sample_rate_, rate_hz_, sync_, n);
  const float fade_step = 1.0f / (0.01f * sample_rate_);
  float corner_left = 0.0f;
  constexpr std::size_t kStretch = 64;
  std::array<Pair, kStretch> coef;
  std::array<float, kStretch> fades, feedbacks, mixes, centers, depths;
  std::array<float, 2 * kStretch> phases;  // left then right of each frame
  const float high = 0.45f * sample_rate_;
  for (std::size_t i0 = 0; i0 < n; i0 += kStretch) {
    const std::size_t m = std::min(kStretch, n - i0);
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t i = i0 + j;
      stage_fade_ = std::max(stage_fade_ - fade_step, 0.0f);
      fades[j] = stage_fade_;
      const float spread = controls_[kSpread].step();
      centers[j] = controls_[kCenter].step();
      feedbacks[j] = controls_[kFeedback].step();
      depths[j] = controls_[kDepth].step();
      const float p = static_cast<float>(lfo.start_phase + static_cast<double>(i) * lfo.increment);
      phases[2 * j] = wrap_phase(p);
      phases[2 * j + 1] = wrap_phase(p + spread);
      mixes[j] = controls_[kMix].step();
    }
    // corner_hz, taken apart: the sweep, then the exponential, then the tangent.
    for (std::size_t q = 0; q < 2 * m; ++q) phases[q] = lfo_sine(phases[q]);
    for (std::size_t q = 0; q < 2 * m; ++q) {
      const std::size_t j = q / 2;
      phases[q] = clamp_to(centers[j] * std::exp2(2.5f * depths[j] * phases[q]), 20.0f, high);
    }
    corner_left = phases[2 * (m - 1)];
    for (std::size_t q = 0; q < 2 * m; ++q) {
      const float t = std::tan(std::numbers::pi_v<float> * phases[q] / sample_rate_);
      coef[q / 2][q % 2] = (t - 1.0f) / (t + 1.0f);
    }
    std::array<Pair, kStretch> wet;
    run_chains(left.subspan(i0, m), right.subspan(i0, m), std::span(coef).first(m), std::span(feedbacks).first(m),
               std::span(fades).first(m), std::span(wet).first(m));
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t i = i0 + j;
      const float xl = left[i], xr = right[i], mix = mixes[j];
      const float out_l = (1.0f - mix) * xl + mix * wet[j][0];
      const float out_r = (1.0f - mix) * xr + mix * wet[j][1];
      left[i] = out_l;
      right[i] = out_r;
      push_peaks(taps_, xl, xr, out_l, out_r);
    }
  }
  TapSet& set = taps_.set();
  write_lfo_readouts(set, lfo_, lfo);
  set.set_value(kCornerHz, corner_left);
  if (runaway_output(left, right)) clear_chains();  // what absurd input left there
}

}  // namespace hm
