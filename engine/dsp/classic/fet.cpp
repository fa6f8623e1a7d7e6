#include "engine/dsp/classic/fet.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/classic/stepped.h"
#include "engine/util/decibels.h"
#include "engine/util/tanh_loop.h"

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
  const double ratio = snap_fet_param("ratio", param_f32(p, "ratio", 4.0f));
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
  constexpr std::size_t kChunk = 64;
  // Each chunk runs in stages: the recurrences (smoothers, envelope, DC blockers) sample by
  // sample, the logarithms, powers and tanh curves as plain loops over the chunk that vectorise.
  float in_gain[kChunk], all[kChunk], ul[kChunk], ur[kChunk], s[kChunk], e[kChunk];
  float out_gain[kChunk], mix[kChunk], yl[kChunk], yr[kChunk], drive[kChunk];
  float last_drive = 0.0f;
  for (std::size_t at = 0; at < left.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, left.size() - at);
    float* const xl = left.data() + at;
    float* const xr = right.data() + at;
    float slope[kChunk], knee[kChunk];
    for (std::size_t i = 0; i < n; ++i) {
      for (auto& c : controls_) c.advance();
      in_gain[i] = controls_[kInput].value;
      out_gain[i] = controls_[kOutput].value;
      mix[i] = controls_[kMix].value;
      slope[i] = controls_[kSlope].value;
      knee[i] = controls_[kKnee].value;
      all[i] = controls_[kAll].value;
    }
    for (std::size_t i = 0; i < n; ++i) {
      ul[i] = in_gain[i] * xl[i];
      ur[i] = in_gain[i] * xr[i];
      // The threshold sits at -10 dBFS of the driven signal.
      s[i] = level_db(linked_peak(ul[i], ur[i])) + 10.0f;
    }
    for (std::size_t i = 0; i < n; ++i) {
      taps_.push(0, linked_peak(ul[i], ur[i]));
      const float a = all[i];
      float gr = compressor_gain_reduction(s[i], slope[i], knee[i]);
      if (a > 0.0f) {
        // Two knees, 3 dB either side of the threshold; above both the reduction grows
        // faster than the input, so louder hits come out quieter.
        const float p = compressor_gain_reduction(s[i] + 3.0f, 0.75f, 10.0f);
        const float q = compressor_gain_reduction(s[i] - 3.0f, 1.0f, 6.0f);
        gr = gr + ((p + 0.37f * q) - gr) * a;
      }
      const float c = envelope_db_ < gr ? attack_coef_ + (all_attack_coef_ - attack_coef_) * a
                                        : release_coef_ + (all_release_coef_ - release_coef_) * a;
      envelope_db_ = (envelope_db_ - gr) * c + gr;
      if (envelope_db_ < 0.000001f) envelope_db_ = 0.0f;
      e[i] = envelope_db_;
      taps_.push(2, envelope_db_);
    }
    // Biased tanh: unity gain for small signals, even harmonics from the offset, and a drive
    // that grows with the reduction and the all amount.
    for (std::size_t i = 0; i < n; ++i) {
      const float g = gain_from_db(-e[i]);
      const float bias = 0.12f + 0.08f * all[i];
      const float k = std::min(0.12f + 0.035f * e[i], 0.9f) + 0.5f * all[i];
      const float t = tanh_loop(bias);
      const float scale = kHeadroom / (k * (1.0f - t * t));
      yl[i] = (tanh_loop(bias + k * g * ul[i] / kHeadroom) - t) * scale;
      yr[i] = (tanh_loop(bias + k * g * ur[i] / kHeadroom) - t) * scale;
      drive[i] = k;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const float ol = xl[i] + (out_gain[i] * dc_[0].process(yl[i]) - xl[i]) * mix[i];
      const float orr = xr[i] + (out_gain[i] * dc_[1].process(yr[i]) - xr[i]) * mix[i];
      xl[i] = ol;
      xr[i] = orr;
      taps_.push(1, linked_peak(ol, orr));
    }
    last_drive = drive[n - 1];
  }
  TapSet& set = taps_.set();
  set.set_value(0, envelope_db_);
  set.set_value(1, left.empty() ? 0.0f : std::clamp((last_drive - 0.12f) / 1.28f, 0.0f, 1.0f));
  set.set_value(2, controls_[kAll].value);
}

void FetCompressor::reset() {
  envelope_db_ = 0.0f;
  for (auto& d : dc_) d.clear();
}

}  // namespace hm
