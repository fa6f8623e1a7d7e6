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
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float p = linked_peak(left[i], right[i]);
    fast_ = p + (fast_ - p) * (fast_ < p ? fast_attack : release);
    slow_ = p + (slow_ - p) * (slow_ < p ? slow_attack : release);
    hold_ = p + (hold_ - p) * (p > hold_ ? fast_attack : hold_release);
    const float f = level_db(fast_), s = level_db(slow_), h = level_db(hold_);
    const float attack = std::clamp((f - s) / kFullDb, 0.0f, 1.0f);
    const float sustain = std::clamp((h - f) / kFullDb, 0.0f, 1.0f);
    const float target = attack_db_ * attack + sustain_db_ * sustain;
    gain_db_ = target + (gain_db_ - target) * smooth;
    const float g = gain_from_db(gain_db_);
    left[i] *= g;
    right[i] *= g;
    taps_.push(0, p);
    taps_.push(1, g * p);
    taps_.push(2, gain_db_);
  }
  taps_.set().set_value(0, gain_db_);
}

void TransientShaper::reset() { fast_ = slow_ = hold_ = gain_db_ = 0.0f; }

}  // namespace hm
