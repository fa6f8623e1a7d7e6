#include "engine/dsp/more/transient.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/decibels.h"

namespace hm {

TransientShaper::TransientShaper() : taps_(TapSet::make(3, 0)) {
  // The gain tap shows the gain at each point, not the largest since the last one.
  taps_.set_hold(2, -std::numeric_limits<float>::infinity(), true);
}

void TransientShaper::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void TransientShaper::apply_params(const ParamMap& p) {
  attack_db_ = param_f32(p, "attack_db", 0.0f);
  sustain_db_ = param_f32(p, "sustain_db", 0.0f);
}

void TransientShaper::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const float r = sample_rate_;
  auto coef = [r](float tau_s) { return std::exp(-1.0f / (tau_s * r)); };
  const float fast_attack = coef(0.0003f), slow_attack = coef(0.018f);
  const float release = coef(0.06f), hold_release = coef(0.45f), smooth = coef(0.002f);
  // 9 dB of difference between two envelopes gives the full amount.
  constexpr float kFullDb = 9.0f;
  constexpr std::size_t kChunk = 64;
  // Each chunk runs in stages: the envelopes and the gain smoothing sample by sample, the
  // logarithms and powers as plain loops over the chunk that vectorise.
  float peak[kChunk], fast[kChunk], slow[kChunk], hold[kChunk], gain[kChunk];
  for (std::size_t at = 0; at < left.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, left.size() - at);
    float* const xl = left.data() + at;
    float* const xr = right.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
      const float p = linked_peak(xl[i], xr[i]);
      fast_ = p + (fast_ - p) * (fast_ < p ? fast_attack : release);
      slow_ = p + (slow_ - p) * (slow_ < p ? slow_attack : release);
      hold_ = p + (hold_ - p) * (p > hold_ ? fast_attack : hold_release);
      peak[i] = p, fast[i] = fast_, slow[i] = slow_, hold[i] = hold_;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const float f = level_db(fast[i]), s = level_db(slow[i]), h = level_db(hold[i]);
      const float attack = std::clamp((f - s) / kFullDb, 0.0f, 1.0f);
      const float sustain = std::clamp((h - f) / kFullDb, 0.0f, 1.0f);
      gain[i] = attack_db_ * attack + sustain_db_ * sustain;  // the target
    }
    for (std::size_t i = 0; i < n; ++i) {
      gain_db_ = gain[i] + (gain_db_ - gain[i]) * smooth;
      gain[i] = gain_db_;
      taps_.push(2, gain_db_);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const float g = gain_from_db(gain[i]);
      xl[i] *= g;
      xr[i] *= g;
      gain[i] = g;
    }
    for (std::size_t i = 0; i < n; ++i) {
      taps_.push(0, peak[i]);
      taps_.push(1, gain[i] * peak[i]);
    }
  }
  taps_.set().set_value(0, gain_db_);
}

void TransientShaper::reset() { fast_ = slow_ = hold_ = gain_db_ = 0.0f; }

}  // namespace hm
