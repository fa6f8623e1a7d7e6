#include "engine/dsp/builtin/limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/dsp/builtin/dynamics.h"

namespace hm {
namespace {

// Limited to [-ceiling, ceiling]; a NaN (an infinite input times a zero gain) becomes silence
// rather than reaching the output and the loudness filters.
inline float ceiling_clamp(float v, float ceiling) {
  const float low = v < -ceiling ? -ceiling : (v == v ? v : 0.0f);
  return v > ceiling ? ceiling : low;
}

}  // namespace

Limiter::Limiter() : taps_(TapSet::make(3, 0)) {}

void Limiter::prepare(float rate, std::size_t) {
  sample_rate_ = rate;
  lookahead_ = saturating_cast<std::size_t>(0.005f * rate);
  for (auto& d : delay_) d.assign(lookahead_, 0.0f);
  // A power of two above the look-ahead: the ring holds one more entry than the window.
  window_.assign(std::bit_ceil(lookahead_ + 1), Required{1.0f, 0});
  clear_window();
  write_pos_ = 0;
  gain_state_ = 1.0f;
  taps_.prepare(rate);
  attack_coef_ = std::exp(-1.0f / (rate * 0.0012f));
  meter_.prepare(rate);
}

void Limiter::clear_window() {
  window_front_ = window_size_ = 0;
  sample_number_ = 0;
}

void Limiter::apply_params(const ParamMap& p) {
  input_gain_ = db_to_gain(param_f32(p, "gain_db", 0.0f));
  ceiling_ = db_to_gain(param_f32(p, "ceiling_db", -1.0f));
  release_coef_ = dynamics_time_coef(param_f32(p, "release_ms", 120.0f), sample_rate_);
}

void Limiter::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  if (lookahead_ == 0) return;
  const std::size_t n = left.size();
  for (std::size_t at = 0; at < n; at += kChunk) limit(left.data() + at, right.data() + at, std::min(kChunk, n - at));
  // Both meters read the finished output; a block at a time is the same as a sample at a time.
  meter_.process(left.first(n), right.first(n));
  write_values(n);
}

void Limiter::limit(float* left, float* right, std::size_t n) {
  // In stages: the levels and required gains as plain loops, the window minimum and the
  // smoothed gain sample by sample, then the delay, the clamp and the meters as plain loops.
  float xl[kChunk], xr[kChunk], peak[kChunk], gain[kChunk], meter[kChunk];
  const float in_gain = input_gain_, ceiling = ceiling_;
  for (std::size_t i = 0; i < n; ++i) {
    xl[i] = left[i] * in_gain;
    xr[i] = right[i] * in_gain;
    peak[i] = linked_peak(xl[i], xr[i]);
    gain[i] = peak[i] > ceiling ? ceiling / peak[i] : 1.0f;
  }

  // The window minimum as a sliding minimum (see window_), its indices as locals so the ring
  // writes cannot be taken for them.
  Required* const window = window_.data();
  const std::size_t mask = window_.size() - 1;
  std::size_t front = window_front_, size = window_size_;
  std::uint64_t now = sample_number_;
  const float attack = attack_coef_, release = release_coef_;
  float gain_state = gain_state_;
  for (std::size_t i = 0; i < n; ++i) {
    const float required = gain[i];
    // Older gains at or above the new one can never be the minimum again.
    while (size > 0 && window[(front + size - 1) & mask].gain >= required) --size;
    window[(front + size) & mask] = {required, now};
    ++size;
    // Drop what has left the window: the look-ahead samples up to the one entering now.
    while (window[front].at + lookahead_ <= now) {
      front = (front + 1) & mask;
      --size;
    }
    ++now;
    const float h = window[front].gain;
    const float c = gain_state > h ? attack : release;
    gain_state = (gain_state - h) * c + h;
    // A falling window minimum acts at once; a rising one is followed by the release.
    gain[i] = nan_min(gain_state, h);
  }
  window_front_ = front;
  window_size_ = size;
  sample_number_ = now;
  gain_state_ = gain_state;

  // Through the look-ahead delay in runs up to the ring's end: out goes the sample that came
  // in `lookahead_` samples ago, in goes the driven one.
  for (std::size_t i = 0; i < n;) {
    const std::size_t run = std::min(n - i, lookahead_ - write_pos_);
    float* const dl = delay_[0].data() + write_pos_;
    float* const dr = delay_[1].data() + write_pos_;
    for (std::size_t k = 0; k < run; ++k) {
      left[i + k] = dl[k];
      right[i + k] = dr[k];
      dl[k] = xl[i + k];
      dr[k] = xr[i + k];
    }
    write_pos_ = write_pos_ + run == lookahead_ ? 0 : write_pos_ + run;
    i += run;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float out_l = ceiling_clamp(left[i] * gain[i], ceiling);
    const float out_r = ceiling_clamp(right[i] * gain[i], ceiling);
    left[i] = out_l;
    right[i] = out_r;
    meter[i] = linked_peak(out_l, out_r);
  }
  taps_.push_block(0, peak, n);
  taps_.push_block(1, meter, n);
  for (std::size_t i = 0; i < n; ++i) meter[i] = gain[i] < 1.0f ? 0.0f - level_db(gain[i]) : 0.0f;
  taps_.push_block(2, meter, n);
}

void Limiter::write_values(std::size_t frames) {
  TapSet& set = taps_.set();
  set.set_value(0, 0.0f - level_db(gain_state_));
  set.set_value(1, level_db(meter_.true_peak_hold()));
  set.set_value(2, meter_.momentary_lufs());
  set.set_value(3, meter_.short_term_lufs());
  set.set_value(4, level_db(meter_.true_peak()));
  // Falls 20 dB per second of audio.
  meter_.scale_hold(std::pow(10.0f, -static_cast<float>(frames) / sample_rate_));
}

void Limiter::reset() {
  std::fill(delay_[0].begin(), delay_[0].end(), 0.0f);
  std::fill(delay_[1].begin(), delay_[1].end(), 0.0f);
  clear_window();
  gain_state_ = 1.0f;
  write_pos_ = 0;
  meter_.reset();
}

}  // namespace hm
