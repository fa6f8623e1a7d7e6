/*
 * Raises and lowers each channel's level with a low-frequency wave and blends the result with the
 * dry signal. apply_params picks the wave and sets smoother targets, and process steps those
 * smoothers once per frame. The two gains live on between blocks, so the corner smoothing runs on
 * unbroken until reset puts them back to 1.
 */
#include "engine/dsp/modfx/tremolo.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

Tremolo::Tremolo() : taps_(TapSet::make(2, 0)) { set_glide(controls_, kUnpreparedGlide); }

void Tremolo::set_corner(float smooth_ms) {
  smooth_ms_ = smooth_ms;
  // The floor keeps the time above zero: smooth_ms 0 is treated as 0.05 ms, while 2 becomes 0.002
  // s.
  corner_coef_ = glide_coef(nan_max(smooth_ms, 0.05f) * 0.001f, sample_rate_);
}

void Tremolo::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  set_glide(controls_, glide_coef(0.015f, sample_rate));
  // A caller that applies before preparing still gets the corner of the new rate.
  set_corner(smooth_ms_);
  taps_.prepare(sample_rate);
  reset();
}

void Tremolo::apply_params(const ParamMap& params) {
  rate_hz_ = param_f32(params, "rate_hz", 4);
  sync_ = param_f32(params, "sync", 0);
  // The upper limit keeps the cast inside the enum, so a shape of 7 plays as kSaw.
  shape_ = static_cast<Shape>(std::min<unsigned>(round_to<unsigned>(param_or(params, "shape", 0)), kSaw));
  controls_[kDepth].set_target(param_f32(params, "depth", 0.6));
  // Degrees become cycles, the unit of the wave phase: 180 gives 0.5.
  controls_[kPhase].set_target(param_f32(params, "phase", 0) / 360.0f);
  controls_[kMix].set_target(param_f32(params, "mix", 1));
  set_corner(param_f32(params, "smooth_ms", 2));
}

void Tremolo::reset() {
  gains_ = {1.0f, 1.0f};
  lfo_.clear();
  snap_all(controls_);
}

float Tremolo::shape_value(Shape shape, float q) {
  switch (shape) {
    case kTriangle: return lfo_triangle(q);
    case kSquare: return q < 0.5f ? 1.0f : -1.0f;
    case kSaw: return 1.0f - 2.0f * q;
    case kSine:
    default: return lfo_sine(q);
  }
}

void Tremolo::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = std::min(left.size(), right.size());
  const LfoBlock lfo = lfo_.block(ctx, sample_rate_, rate_hz_, sync_, n);
  const float corner = corner_coef_;
  float gl = gains_[0], gr = gains_[1];
  for (std::size_t i = 0; i < n; ++i) {
    const float offset = controls_[kPhase].step();
    // Worked out from the block start rather than summed, so rounding errors do not build up over
    // the frames.
    const float p = static_cast<float>(lfo.start_phase + static_cast<double>(i) * lfo.increment);
    const float wl = shape_value(shape_, wrap_phase(p));
    const float depth = controls_[kDepth].step();
    const float mix = controls_[kMix].step();
    // The level is 1 at the top of the wave and 1 - depth at the bottom. Gains that settle on
    // silence would otherwise sink into subnormals and stay there.
    gl = flush_tiny(gl + (1.0f - (0.5f - 0.5f * wl) * depth - gl) * corner);
    // At 0.5 cycles offset a square is at +1 on the left for q = 0.2 and at -1 on the right for q
    // = 0.7. With depth 0.6 the level targets are then 1 and 0.4.
    const float wr = shape_value(shape_, wrap_phase(p + offset));
    gr = flush_tiny(gr + (1.0f - (0.5f - 0.5f * wr) * depth - gr) * corner);
    const float xl = left[i], xr = right[i];
    const float out_l = xl * ((1.0f - mix) + mix * gl);
    const float out_r = xr * ((1.0f - mix) + mix * gr);
    left[i] = out_l;
    right[i] = out_r;
    push_peaks(taps_, xl, xr, out_l, out_r);
  }
  gains_ = {gl, gr};
  TapSet& set = taps_.set();
  write_lfo_readouts(set, lfo_, lfo);
  set.set_value(kLeftGain, gl);
  set.set_value(kRightGain, gr);
}

}  // namespace hm
