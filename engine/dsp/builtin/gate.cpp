#include "engine/dsp/builtin/gate.h"

#include "engine/dsp/builtin/dynamics.h"

namespace hm {

Gate::Gate() : taps_(TapSet::make(3, 0)) {}

void Gate::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void Gate::apply_params(const ParamMap& p) {
  threshold_ = db_to_gain(param_f32(p, "threshold_db", -45.0f));
  floor_gain_ = db_to_gain(param_f32(p, "range_db", -40.0f));
  attack_coef_ = dynamics_time_coef(param_f32(p, "attack_ms", 1.0f), sample_rate_);
  release_coef_ = dynamics_time_coef(param_f32(p, "release_ms", 120.0f), sample_rate_);
  // Worked in f32 and truncated, so 60 ms at 48 kHz is exactly 2880 samples.
  hold_samples_ = saturating_cast<std::uint64_t>(sample_rate_ * (param_f32(p, "hold_ms", 60.0f) * 0.001f));
}

void Gate::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = left.size();
  const Sidechain* sc = usable_sidechain(ctx, n);
  // Settings and the running state as locals, so the writes to the buffers cannot be taken
  // for them.
  const float threshold = threshold_, floor_gain = floor_gain_, attack = attack_coef_, release = release_coef_;
  const std::uint64_t hold = hold_samples_;
  std::uint64_t hold_left = hold_left_;
  float gain = gain_;
  for (std::size_t i = 0; i < n; ++i) {
    const float level = linked_peak(left[i], right[i]);
    const float key = sc ? linked_peak(sc->left[i], sc->right[i]) : level;
    taps_.push(2, sc ? key : 0.0f);
    float target;
    if (key >= threshold) {  // NaN counts as below
      hold_left = hold;
      target = 1.0f;
    } else if (hold_left > 0) {
      --hold_left;
      target = 1.0f;
    } else {
      target = floor_gain;
    }
    const float c = target > gain ? attack : release;
    gain = (gain - target) * c + target;
    left[i] *= gain;
    right[i] *= gain;
    taps_.push(0, level);
    taps_.push(1, level * gain);
  }
  hold_left_ = hold_left;
  gain_ = gain;
  taps_.set().set_value(0, 0.0f - level_db(gain_));  // +0, not -0, when open
  taps_.set().set_value(1, sc ? 1.0f : 0.0f);
}

void Gate::reset() {
  gain_ = 1.0f;
  hold_left_ = 0;
}

}  // namespace hm
