#include "engine/dsp/classic/fet.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/classic/stepped.h"
#include "engine/util/decibels.h"

namespace hm {
namespace {

// Knee width in dB for each step of the ratio: harder ratios get firmer knees.
float knee_for_ratio(double ratio) {
  if (ratio >= 20.0) return 2.0f;
  if (ratio >= 12.0) return 3.0f;
  if (ratio >= 8.0) return 4.0f;
  return 6.0f;
}

}  // namespace

FetCompressor::FetCompressor() : taps_(TapSet::make(3, 0)) {}

void FetCompressor::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const float c = smoothing_step(0.02f, sample_rate);
  for (auto& s : controls_) s.coef = c;
  for (auto& d : dc_) d.prepare(sample_rate);
  update_times();
  taps_.prepare(sample_rate);
  primed_ = false;
}

void FetCompressor::update_times() {
  const float a_ms = attack_us_ / 1000.0f;
  attack_coef_ = dynamics_time_coef(a_ms, sample_rate_);
  release_coef_ = dynamics_time_coef(release_ms_, sample_rate_);
  all_attack_coef_ = dynamics_time_coef(2.5f * a_ms + 0.15f, sample_rate_);
  all_release_coef_ = dynamics_time_coef(0.55f * release_ms_, sample_rate_);
}

void FetCompressor::apply_params(const ParamMap& p) {
  controls_[kInput].target = db_to_gain(param_f32(p, "input_db", 6.0f));
  controls_[kOutput].target = db_to_gain(param_f32(p, "output_db", 0.0f));
  controls_[kMix].target = std::clamp(param_f32(p, "mix", 1.0f), 0.0f, 1.0f);
  // The same nearest-step rule as the shell, so a map that never passed through it still
  // lands on a real ratio.
  const double ratio = snap_stepped_param("fet", "ratio", param_f32(p, "ratio", 4.0f));
  controls_[kSlope].target = 1.0f - 1.0f / static_cast<float>(ratio);
  controls_[kKnee].target = knee_for_ratio(ratio);
  controls_[kAll].target = param_f32(p, "all", 0.0f) > 0.5f ? 1.0f : 0.0f;
  attack_us_ = std::clamp(param_f32(p, "attack_us", 200.0f), 20.0f, 800.0f);
  release_ms_ = std::clamp(param_f32(p, "release_ms", 250.0f), 50.0f, 1100.0f);
  update_times();
  if (!primed_) {
    for (auto& s : controls_) s.jump();
    primed_ = true;
  }
}

void FetCompressor::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  constexpr float kHeadroom = 1.2589254f;  // 10^(2/20)
  float drive = 0.0f;
  for (std::size_t i = 0; i < left.size(); ++i) {
    for (auto& s : controls_) s.advance();
    const float in_gain = controls_[kInput].value;
    const float all = controls_[kAll].value;
    const float xl = left[i], xr = right[i];
    const float ul = in_gain * xl, ur = in_gain * xr;
    const float d = linked_peak(ul, ur);
    taps_.push(0, d);

    const float s = level_db(d) + 10.0f;  // the threshold sits at -10 dBFS of the driven signal
    float gr = compressor_gain_reduction(s, controls_[kSlope].value, controls_[kKnee].value);
    if (all > 0.0f) {
      // Two knees, 3 dB either side of the threshold; above both the reduction grows faster
      // than the input, so louder hits come out quieter.
      const float p = compressor_gain_reduction(s + 3.0f, 0.75f, 10.0f);
      const float q = compressor_gain_reduction(s - 3.0f, 1.0f, 6.0f);
      gr = gr + ((p + 0.37f * q) - gr) * all;
    }
    const float c = envelope_db_ < gr ? attack_coef_ + (all_attack_coef_ - attack_coef_) * all
                                      : release_coef_ + (all_release_coef_ - release_coef_) * all;
    envelope_db_ = (envelope_db_ - gr) * c + gr;
    if (envelope_db_ < 0.000001f) envelope_db_ = 0.0f;
    const float g = gain_from_db(-envelope_db_);

    // Biased tanh: unity gain for small signals, even harmonics from the offset, and a drive
    // that grows with the reduction and the all amount.
    const float bias = 0.12f + 0.08f * all;
    drive = std::min(0.12f + 0.035f * envelope_db_, 0.9f) + 0.5f * all;
    const float t = std::tanh(bias);
    const float scale = kHeadroom / (drive * (1.0f - t * t));
    const float k = drive * g / kHeadroom;
    const float yl = (std::tanh(bias + k * ul) - t) * scale;
    const float yr = (std::tanh(bias + k * ur) - t) * scale;

    const float out_gain = controls_[kOutput].value, mix = controls_[kMix].value;
    const float ol = xl + (out_gain * dc_[0].process(yl) - xl) * mix;
    const float orr = xr + (out_gain * dc_[1].process(yr) - xr) * mix;
    left[i] = ol;
    right[i] = orr;
    taps_.push(1, linked_peak(ol, orr));
    taps_.push(2, envelope_db_);
  }
  TapSet& set = taps_.set();
  set.set_value(0, envelope_db_);
  set.set_value(1, left.empty() ? 0.0f : std::clamp((drive - 0.12f) / 1.28f, 0.0f, 1.0f));
  set.set_value(2, controls_[kAll].value);
}

void FetCompressor::reset() {
  envelope_db_ = 0.0f;
  for (auto& d : dc_) d.clear();
}

}  // namespace hm
