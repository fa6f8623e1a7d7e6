/*
 * Compresses a stereo signal in place with a fast and a slow gain reduction, the slow one
 * releasing later the harder the unit has been working. In process, the linked peak is smoothed,
 * compared with the threshold in dB and turned into a reduction that feeds both stages and a
 * memory; the result drives a biased tanh, DC blockers and the dry/wet mix. prepare derives the
 * coefficients from the sample rate, so it comes before process.
 */
#include "engine/dsp/classic/opto.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/decibels.h"
#include "engine/util/sound_limits.h"
#include "engine/util/tanh_loop.h"

namespace hm {
namespace {

// exp(-1 / (rate x t)) for a time in seconds.
float coef_s(float t, float sample_rate) { return std::exp(-1.0f / (sample_rate * t)); }

}  // namespace

OptoCompressor::OptoCompressor() : taps_(TapSet::make(3, 0)) {}

// Memory 0 gives 1 s, 0.5 gives 3 s and 1 gives 5 s.
float OptoCompressor::slow_release_s(float memory) { return 1.0f + 4.0f * std::clamp(memory, 0.0f, 1.0f); }

float OptoCompressor::slow_release_coef(float memory, float sample_rate) {
  return dynamics_time_coef(1000.0f * slow_release_s(memory), sample_rate);
}

void OptoCompressor::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const float c = smoothing_step(0.025f, sample_rate);
  for (auto& s : controls_) s.coef = c;
  cell_rise_ = coef_s(0.0005f, sample_rate);
  cell_fall_ = coef_s(0.015f, sample_rate);
  fast_attack_ = coef_s(0.01f, sample_rate);
  fast_release_ = coef_s(0.06f, sample_rate);
  slow_attack_ = coef_s(0.8f, sample_rate);
  memory_rise_ = coef_s(3.0f, sample_rate);
  memory_decay_ = coef_s(8.0f, sample_rate);
  for (auto& d : dc_) d.prepare(sample_rate);
  taps_.prepare(sample_rate);
  // Makes the next apply_params jump the controls to their targets instead of gliding there.
  primed_ = false;
}

void OptoCompressor::apply_params(const ParamMap& p) {
  const float peak = std::clamp(param_f32(p, "peak_reduction", 0.4f), 0.0f, 1.0f);
  controls_[kThreshold].target = 6.0f - 52.0f * peak;  // +6 dBFS (nothing) down to -46 dBFS
  controls_[kMakeup].target = db_to_gain(param_f32(p, "gain_db", 0.0f));
  controls_[kMix].target = std::clamp(param_f32(p, "mix", 1.0f), 0.0f, 1.0f);
  controls_[kWarmth].target = std::clamp(param_f32(p, "warmth", 0.3f), 0.0f, 1.0f);
  controls_[kLimit].target = param_f32(p, "limit", 0.0f) > 0.5f ? 1.0f : 0.0f;
  if (!primed_) {
    for (auto& s : controls_) s.jump();
    primed_ = true;
  }
}

void OptoCompressor::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  constexpr float kTanhBias = 0.29131263f;   // tanh(0.3)
  constexpr float kUnitySlope = 1.0927327f;  // 1 / (1 - tanh(0.3)^2)
  constexpr std::size_t kChunk = 64;
  // The slow release follows the memory at the block's start; within the block it holds.
  const float slow_release = slow_release_coef(memory_, sample_rate_);
  // Each chunk runs in stages: the recurrences sample by sample, the logarithms, powers and
  // tanh curves as plain loops over the chunk that vectorise.
  float threshold[kChunk], makeup[kChunk], mix[kChunk], warmth[kChunk], limit[kChunk];
  float over[kChunk], total[kChunk], yl[kChunk], yr[kChunk];
  for (std::size_t at = 0; at < left.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, left.size() - at);
    float* const xl = left.data() + at;
    float* const xr = right.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
      for (auto& c : controls_) c.advance();
      threshold[i] = controls_[kThreshold].value;
      makeup[i] = controls_[kMakeup].value;
      mix[i] = controls_[kMix].value;
      warmth[i] = controls_[kWarmth].value;
      limit[i] = std::clamp(controls_[kLimit].value, 0.0f, 1.0f);
      const float d = linked_peak(xl[i], xr[i]);
      taps_.push(0, d);
      cell_ = (cell_ - d) * (d > cell_ ? cell_rise_ : cell_fall_) + d;
      // An exponential fall only creeps towards zero, so the tail is flushed before it reaches
      // slow denormal numbers.
      if (cell_ < 0.000000001f) cell_ = 0.0f;
      over[i] = cell_;
    }
    for (std::size_t i = 0; i < n; ++i) over[i] = level_db(over[i]) - threshold[i];
    for (std::size_t i = 0; i < n; ++i) {
      // Ratio 3:1 with a 12 dB knee, firming to about 12:1 and 5 dB as the limit amount rises.
      const float gr = compressor_gain_reduction(over[i], 0.667f + 0.25f * limit[i], 12.0f - 7.0f * limit[i]);
      fast_db_ = (fast_db_ - gr) * (gr > fast_db_ ? fast_attack_ : fast_release_) + gr;
      if (fast_db_ < 0.000001f) fast_db_ = 0.0f;
      slow_db_ = (slow_db_ - gr) * (gr > slow_db_ ? slow_attack_ : slow_release) + gr;
      if (slow_db_ < 0.000001f) slow_db_ = 0.0f;
      // Above 1 dB the memory charges towards gr / 12: 6 dB aims for 0.5, 12 dB or more for 1. If
      // it already exceeds that goal it holds, and it decays only once the reduction is back at 1
      // dB or less.
      if (gr > 1.0f) {
        const float goal = std::min(gr / 12.0f, 1.0f);
        if (memory_ < goal) memory_ = (memory_ - goal) * memory_rise_ + goal;
      } else {
        memory_ *= memory_decay_;
        if (memory_ < 0.000001f) memory_ = 0.0f;
      }
      // After a long 10 dB reduction both stages sit near 10, and the fast one sets the total.
      // When the signal stops, it drops within tens of milliseconds to about 5 dB, where half the
      // slow stage takes over and carries the long tail.
      total_db_ = nan_max(fast_db_, 0.5f * slow_db_);
      total[i] = total_db_;
      taps_.push(2, total_db_);
    }
    // Biased tanh output stage: unity gain for small signals, mostly even harmonics, driven
    // harder by the make-up gain.
    for (std::size_t i = 0; i < n; ++i) {
      const float g = gain_from_db(-total[i]) * makeup[i];
      const float k = 0.05f + 0.9f * warmth[i];
      // Dividing by 2k and by the slope of tanh at the bias cancels the drive for small signals,
      // so warmth changes the colour but not the level of quiet material.
      const float scale = (0.5f / k) * kUnitySlope;
      yl[i] = (tanh_loop(2.0f * k * g * xl[i] + 0.3f) - kTanhBias) * scale;
      yr[i] = (tanh_loop(2.0f * k * g * xr[i] + 0.3f) - kTanhBias) * scale;
    }
    // xl and xr still hold the dry input here, because the earlier stages only read them. The DC
    // blockers remove the offset that the lopsided curve adds.
    for (std::size_t i = 0; i < n; ++i) {
      const float ol = xl[i] + (dc_[0].process(yl[i]) - xl[i]) * mix[i];
      const float orr = xr[i] + (dc_[1].process(yr[i]) - xr[i]) * mix[i];
      xl[i] = ol;
      xr[i] = orr;
      taps_.push(1, linked_peak(ol, orr));
    }
  }
  TapSet& set = taps_.set();
  set.set_value(0, total_db_);
  set.set_value(1, memory_);
  set.set_value(2, slow_release_s(memory_));
  set.set_value(3, 0.5f * slow_db_);
  // The comparison is negated so that NaN in either stage also triggers the reset; otherwise the
  // recurrences would carry it into later blocks.
  if (!(fast_db_ <= kDeepestReductionDb && slow_db_ <= kDeepestReductionDb)) reset();
}

void OptoCompressor::reset() {
  for (auto& d : dc_) d.clear();
  cell_ = fast_db_ = slow_db_ = memory_ = total_db_ = 0.0f;
}

}  // namespace hm
