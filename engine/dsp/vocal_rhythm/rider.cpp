#include "engine/dsp/vocal_rhythm/rider.h"

#include <cmath>
#include <limits>

#include "engine/util/decibels.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// [any-thread, no alloc] 1 - exp(-1 / (seconds x rate)): the share of its distance a one-pole
// moves per sample.
float one_pole(float seconds, float rate) { return 1.0f - std::exp(-1.0f / (seconds * rate)); }

// [any-thread, no alloc] a mean square floored at 1e-14; a non-finite power counts as the
// floor, so after a NaN or infinite input the detector reads as silence (-140 dB).
float floored_power(float power) {
  constexpr float kFloor = 1e-14f;
  const bool usable = power > kFloor && power < std::numeric_limits<float>::infinity();
  return usable ? power : kFloor;
}

}  // namespace

VocalRider::VocalRider() : meters_(TapSet::make(3, 0)) {
  // The ride lane shows where the ride stands at the end of each point, not its extreme.
  meters_.set_hold(2, -std::numeric_limits<float>::infinity(), true);
  prepare(48000.0f, 1024);
}

void VocalRider::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  meters_.prepare(sample_rate);
  design();
  clear_state();
}

void VocalRider::design() {
  const float speed = nan_max(speed_ms_, 1.0f);
  ride_coeff_ = one_pole(speed * 0.001f, sample_rate_);
  slow_coeff_ = one_pole(0.03f, sample_rate_);
  fast_coeff_ = one_pole(0.008f, sample_rate_);
  release_coeff_ = one_pole(0.04f, sample_rate_);
  key_filter_.coeffs = biquad_design(BiquadKind::HighPass, sample_rate_, 80.0f, 0.707f, 0.0f);
}

void VocalRider::clear_state() {
  ride_db_ = 0.0f;
  key_filter_.clear();
  slow_power_ = fast_power_ = 0.0f;
  gated_ = true;
  output_gain_smoothed_ = output_gain_;
}

void VocalRider::apply_params(const ParamMap& p) {
  target_db_ = param_f32(p, "target_db", -18.0);
  range_db_ = nan_max(param_f32(p, "range_db", 6.0), 0.0f);
  const float speed = nan_max(param_f32(p, "speed_ms", 250.0), 1.0f);
  gate_db_ = param_f32(p, "gate_db", -50.0);
  output_gain_ = db_to_gain(param_f32(p, "output_db", 0.0));
  voice_only_ = param_f32(p, "voice_only", 1.0) > 0.5f;
  // Redesigning costs four exponentials; only a real change of speed pays for them.
  if (!(std::fabs(speed - speed_ms_) > 1e-6f)) return;
  speed_ms_ = speed;
  design();
}

void VocalRider::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  TapSet& set = meters_.set();
  for (std::size_t i = 0; i < left.size(); ++i) {
    float x = (left[i] + right[i]) * 0.5f;
    // The tiny offset keeps the high-pass states out of the denormal range in silence.
    if (voice_only_) x = key_filter_.process(x + 1e-18f);
    const float x2 = x * x;
    slow_power_ += (x2 - slow_power_) * slow_coeff_;
    fast_power_ += (x2 - fast_power_) * fast_coeff_;
    const float fast_db = db_from_power(floored_power(fast_power_));
    const float slow_db = db_from_power(floored_power(slow_power_));
    gated_ = gate_db_ > fast_db;
    if (gated_) {
      // A boost goes back toward 0; a cut is held so a breath between loud words stays down.
      if (ride_db_ > 0.0f) ride_db_ -= release_coeff_ * ride_db_;
    } else if (std::fabs(fast_db - slow_db) < 6.0f) {
      // Only while the short and the long level agree: onsets and decays do not move the ride.
      const float want = clamp_to(target_db_ - slow_db, -range_db_, range_db_);
      ride_db_ += (want - ride_db_) * ride_coeff_;
    }
    if (std::fabs(ride_db_) < 1e-6f) ride_db_ = 0.0f;
    const float gain = gain_from_db(ride_db_);
    output_gain_smoothed_ += (output_gain_ - output_gain_smoothed_) * 0.002f;
    const float applied = gain * output_gain_smoothed_;
    left[i] *= applied;
    right[i] *= applied;
    const float rms = std::sqrt(floored_power(slow_power_));
    meters_.push(0, rms);
    meters_.push(1, rms * applied);
    meters_.push(2, ride_db_);
  }
  const float rms = std::sqrt(floored_power(slow_power_));
  set.set_value(0, ride_db_);
  set.set_value(1, gated_ ? 1.0f : 0.0f);
  set.set_value(2, 20.0f * std::log10(nan_max(rms, 1e-9f)));
}

void VocalRider::reset() { clear_state(); }

}  // namespace hm
