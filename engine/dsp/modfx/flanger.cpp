/*
 * Runs each stereo frame through two ring-buffer delay lines, read at a fractional, LFO-swept
 * distance behind one shared write slot. apply_params stores the LFO settings and moves the glide
 * targets; process steps each control once per frame, passes the same settings to run_channel for
 * both channels, then advances the slot, which keeps the lines aligned. Each frame's swept sample
 * feeds the next frame's line input. prepare has to come first, since it sizes the lines.
 */
#include "engine/dsp/modfx/flanger.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {

namespace {
// latency() states the same 10 ms as 0.01 s, so the two have to change together.
constexpr float kDryDelayMs = 10.0f;  // the through-zero centre
}  // namespace

Flanger::Flanger() : taps_(TapSet::make(2, 0)) { set_glide(controls_, kUnpreparedGlide); }

void Flanger::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  // 30 ms holds the longest sweep, 10 ms either side of the 10 ms centre; f32 as the rate.
  const std::size_t length = saturating_cast<std::size_t>(0.03f * sample_rate) + 4;
  for (auto& line : lines_) std::vector<float>(length, 0.0f).swap(line);
  set_glide(controls_, glide_coef(0.025f, sample_rate));
  taps_.prepare(sample_rate);
  write_ = 0;
  feedback_sample_ = {};
  lfo_.clear();
  snap_all(controls_);
}

void Flanger::apply_params(const ParamMap& params) {
  rate_hz_ = param_f32(params, "rate_hz", 0.25);
  sync_ = param_f32(params, "sync", 0);
  through_zero_ = param_or(params, "through_zero", 0) > 0.5;
  controls_[kThrough].set_target(through_zero_ ? 1.0f : 0.0f);
  controls_[kDelay].set_target(param_f32(params, "delay_ms", 2.5));
  controls_[kDepth].set_target(param_f32(params, "depth", 0.8));
  controls_[kFeedback].set_target(param_f32(params, "feedback", 0.5));
  controls_[kSpread].set_target(param_f32(params, "spread", 0) / 360.0f);
  controls_[kMix].set_target(param_f32(params, "mix", 0.5));
}

void Flanger::clear_lines() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  feedback_sample_ = {};
}

void Flanger::reset() {
  clear_lines();
  write_ = 0;
  lfo_.clear();
  snap_all(controls_);
}

std::uint32_t Flanger::latency() const {
  return through_zero_ ? round_to<std::uint32_t>(0.01f * sample_rate_) : 0;
}

// With 1444 slots, write_ at 10 and a delay of 5.5, pos is 1448.5: i0 wraps to slot 4, and the
// result lies halfway between slots 4 and 5.
float Flanger::read(std::size_t ch, float pos, float current) const {
  const std::vector<float>& line = lines_[ch];
  const std::size_t n = line.size();
  const std::int64_t i0 = floor_to<std::int64_t>(pos);
  // The sweep keeps i0 within two line lengths of the start; the division is only a guard.
  std::size_t a = static_cast<std::size_t>(i0);
  a = a < n ? a : (a < 2 * n ? a - n : a % n);
  const std::size_t b = a + 1 == n ? 0 : a + 1;
  const float va = a == write_ ? current : line[a];
  const float vb = b == write_ ? current : line[b];
  return va + (vb - va) * (pos - static_cast<float>(i0));
}

float Flanger::run_channel(std::size_t ch, float x, float phase, const Frame& f, float& delay) {
  const float spm = sample_rate_ * 0.001f;
  const float length = static_cast<float>(line_length());
  const float lo = std::min(0.5f, length - 3.0f), hi = std::max(0.5f, length - 3.0f);
  const float v = lfo_triangle(phase);
  // At 2.5 ms and depth 0.8 the normal sweep runs from 2.5 ms (v = -1) down to 0.5 ms (v = 1),
  // while the through-zero one runs from 8 to 12 ms.
  const float normal = nan_max(0.02f, f.delay_ms * (1.0f - f.depth * (0.5f + 0.5f * v))) * spm;
  const float through = (kDryDelayMs + f.depth * f.delay_ms * v) * spm;
  float d = f.through * through + (1.0f - f.through) * normal;
  // std::max(d, lo) returns a NaN d unchanged because the comparison is false, so the clamp below
  // could not catch it before it became a line index.
  if (std::isnan(d)) d = lo;
  d = std::min(std::max(d, lo), hi);
  delay = d;

  const float w = static_cast<float>(write_);
  const float in = x + f.feedback * feedback_sample_[ch];
  const float swept = read(ch, w + length - d, in);
  // The second read is skipped in normal mode; during the glide the dry path blends the undelayed
  // and the 10 ms signal.
  const float dry = f.through > 0.0f
                        ? f.through * read(ch, w + length - kDryDelayMs * spm, in) + (1.0f - f.through) * x
                        : x;
  lines_[ch][write_] = flush_state(in);
  feedback_sample_[ch] = flush_state(swept);
  // The wet sign goes from +1 through 0 to -1 as through glides from 0 to 1; at mix 0.5, equal dry
  // and swept samples then cancel.
  return dry * (1.0f - f.mix) + swept * f.mix * (1.0f - 2.0f * f.through);
}

void Flanger::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t length = line_length();
  // Unprepared lines have no slot for write_ to index.
  if (length == 0) return;
  const std::size_t n = std::min(left.size(), right.size());
  const LfoBlock lfo = lfo_.block(ctx, sample_rate_, rate_hz_, sync_, n);
  float delay_left = 0.0f, delay_right = 0.0f, through = controls_[kThrough].value;
  for (std::size_t i = 0; i < n; ++i) {
    Frame f;
    f.delay_ms = controls_[kDelay].step();
    f.depth = controls_[kDepth].step();
    f.through = through = controls_[kThrough].step();
    f.mix = controls_[kMix].step();
    const float spread = controls_[kSpread].step();
    f.feedback = controls_[kFeedback].step();
    const float p = static_cast<float>(lfo.start_phase + static_cast<double>(i) * lfo.increment);
    const float xl = left[i], xr = right[i];
    const float out_l = run_channel(0, xl, wrap_phase(p), f, delay_left);
    const float out_r = run_channel(1, xr, wrap_phase(p + spread), f, delay_right);
    write_ = write_ + 1 == length ? 0 : write_ + 1;
    left[i] = out_l;
    right[i] = out_r;
    push_peaks(taps_, xl, xr, out_l, out_r);
  }
  TapSet& set = taps_.set();
  write_lfo_readouts(set, lfo_, lfo);
  // A left delay of 576 samples at 48 kHz is 12 ms, shown as 2 ms with through at 1.
  set.set_value(kDelayMs, n ? delay_left / (sample_rate_ * 0.001f) - kDryDelayMs * through : 0.0f);
  if (runaway_output(left, right)) clear_lines();  // what absurd input left there
}

}  // namespace hm
