#include "engine/dsp/builtin/limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/dsp/builtin/dynamics.h"

namespace hm {
namespace {

// Limited to [-ceiling, ceiling]; a NaN (an infinite input times a zero gain) becomes silence
// rather than reaching the output and the loudness filters.
float ceiling_clamp(float v, float ceiling) {
  if (v > ceiling) return ceiling;
  if (v < -ceiling) return -ceiling;
  return v == v ? v : 0.0f;
}

}  // namespace

std::array<BiquadCoeffs, 2> k_weighting_design(double rate) {
  // The standard's pre-filter: a high shelf of about +4 dB above 1.7 kHz ...
  constexpr double kShelfHz = 1681.974450955533, kShelfDb = 3.999843853973347, kShelfQ = 0.7071752369554196;
  // ... and the revised low-frequency B-curve high-pass.
  constexpr double kHpHz = 38.13547087602444, kHpQ = 0.5003270373238773;
  std::array<BiquadCoeffs, 2> out;
  {
    const double k = std::tan(std::numbers::pi * kShelfHz / rate);
    const double vh = std::pow(10.0, kShelfDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    out[0] = {static_cast<float>((vh + vb * k / kShelfQ + k * k) / a0), static_cast<float>(2.0 * (k * k - vh) / a0),
              static_cast<float>((vh - vb * k / kShelfQ + k * k) / a0), static_cast<float>(2.0 * (k * k - 1.0) / a0),
              static_cast<float>((1.0 - k / kShelfQ + k * k) / a0)};
  }
  {
    const double k = std::tan(std::numbers::pi * kHpHz / rate);
    const double a0 = 1.0 + k / kHpQ + k * k;
    out[1] = {1.0f, -2.0f, 1.0f, static_cast<float>(2.0 * (k * k - 1.0) / a0),
              static_cast<float>((1.0 - k / kHpQ + k * k) / a0)};
  }
  return out;
}

TruePeakPhases true_peak_phases() {
  auto c = [](int n) {
    const double x = (n - 23.5) / 4.0;
    const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return sinc * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / 48.0));
  };
  TruePeakPhases out{};
  for (int k = 0; k < 4; ++k) {
    double sum = 0.0;
    for (int j = 0; j < 12; ++j) sum += c(4 * j + k);
    for (int j = 0; j < 12; ++j) out[k][j] = static_cast<float>(c(4 * j + k) / sum);
  }
  return out;
}

Limiter::Limiter() : taps_(TapSet::make(3, 0)), tp_phases_(true_peak_phases()) {
  for (std::size_t j = 0; j < kTpTaps; ++j)
    for (std::size_t k = 0; k < 4; ++k) tp_taps_[j][k] = tp_phases_[k][j];
  for (const auto& phase : tp_phases_) {
    float sum = 0.0f;
    for (float c : phase) sum += std::fabs(c);
    tp_gain_bound_ = std::max(tp_gain_bound_, sum * 1.0001f);  // a hair over, for the rounding of the sums
  }
}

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
  const auto k = k_weighting_design(rate);
  k_filter_[0].coeffs = k_filter_[1].coeffs = k[0];
  k_filter_[2].coeffs = k_filter_[3].coeffs = k[1];
  block_len_ = saturating_cast<std::uint32_t>(0.1f * rate);
  attack_coef_ = std::exp(-1.0f / (rate * 0.0012f));
  clear_meters();
}

void Limiter::clear_window() {
  window_front_ = window_size_ = 0;
  sample_number_ = 0;
}

void Limiter::clear_meters() {
  for (auto& f : k_filter_) f.clear();
  tp_history_ = {};
  loudness_blocks_ = {};
  block_energy_ = 0.0;
  block_pos_ = blocks_filled_ = tp_start_ = 0;
  block_count_ = 0;
  momentary_lufs_ = short_term_lufs_ = -120.0f;
  tp_hold_ = tp_max_ = 0.0f;
}

void Limiter::apply_params(const ParamMap& p) {
  input_gain_ = db_to_gain(param_f32(p, "gain_db", 0.0f));
  ceiling_ = db_to_gain(param_f32(p, "ceiling_db", -1.0f));
  release_coef_ = dynamics_time_coef(param_f32(p, "release_ms", 120.0f), sample_rate_);
}

float Limiter::window_min(float required) {
  const std::size_t mask = window_.size() - 1;
  // Older gains at or above the new one can never be the minimum again.
  while (window_size_ > 0 && window_[(window_front_ + window_size_ - 1) & mask].gain >= required) --window_size_;
  window_[(window_front_ + window_size_) & mask] = {required, sample_number_};
  ++window_size_;
  // Drop what has left the window: the look-ahead samples up to the one entering now.
  while (window_[window_front_].at + lookahead_ <= sample_number_) {
    window_front_ = (window_front_ + 1) & mask;
    --window_size_;
  }
  ++sample_number_;
  return window_[window_front_].gain;
}

void Limiter::true_peak(std::size_t ch, float sample) {
  auto& hist = tp_history_[ch];
  hist[tp_start_] = hist[tp_start_ + kTpTaps] = sample;
  const float* s = hist.data() + tp_start_;  // s[j]: the sample j steps back
  // The output is clamped and never NaN, so plain comparisons serve. The newest sample comes
  // from the register: reading it back in a wide load right after storing it would stall.
  std::array<float, 4> lane{};
  for (std::size_t j = 1; j < 9; j += 4)
    for (std::size_t k = 0; k < 4; ++k) lane[k] = std::max(lane[k], std::fabs(s[j + k]));
  const float m = std::max({std::fabs(sample), std::fabs(s[9]), std::fabs(s[10]), std::fabs(s[11]), lane[0], lane[1],
                            lane[2], lane[3]});
  // No interpolated value exceeds m times the phases' largest absolute sum (about 1.3): below
  // the held peak (never above the largest) neither can change. This skips every sample the
  // plainer test "m under 0.6 of both" skips, and more.
  if (m * tp_gain_bound_ <= tp_hold_ && m * tp_gain_bound_ <= tp_max_) return;
  // Even and odd taps in two sums each, so the additions of neighbouring taps overlap.
  alignas(16) float even[4] = {0.0f, 0.0f, 0.0f, 0.0f}, odd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (std::size_t j = 0; j < kTpTaps; j += 2) {
    for (std::size_t k = 0; k < 4; ++k) even[k] += tp_taps_[j][k] * s[j];
    for (std::size_t k = 0; k < 4; ++k) odd[k] += tp_taps_[j + 1][k] * s[j + 1];
  }
  float w = 0.0f;
  for (std::size_t k = 0; k < 4; ++k) w = std::max(w, std::fabs(even[k] + odd[k]));
  tp_hold_ = std::max(tp_hold_, w);
  tp_max_ = std::max(tp_max_, w);
}

void Limiter::loudness(float out_l, float out_r) {
  const float kl = k_filter_[2].process(k_filter_[0].process(out_l));
  const float kr = k_filter_[3].process(k_filter_[1].process(out_r));
  block_energy_ += static_cast<double>(kl * kl + kr * kr);
  if (++block_count_ < block_len_) return;
  loudness_blocks_[block_pos_] = block_energy_ / block_count_;
  block_pos_ = (block_pos_ + 1) % kLoudnessBlocks;
  const std::size_t f = blocks_filled_ + 1;
  blocks_filled_ = std::min(f, kLoudnessBlocks);
  block_energy_ = 0.0;
  block_count_ = 0;
  // Ungated means of the newest 4 and 30 blocks, both updated every block.
  auto lufs_of_newest = [&](std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 1; i <= count; ++i) sum += loudness_blocks_[(block_pos_ + kLoudnessBlocks - i) % kLoudnessBlocks];
    const double mean = sum / static_cast<double>(count);
    return mean <= 1e-12 ? -120.0f : static_cast<float>(10.0 * std::log10(mean) - 0.691);
  };
  momentary_lufs_ = lufs_of_newest(std::min<std::size_t>(f, 4));
  short_term_lufs_ = lufs_of_newest(std::min<std::size_t>(f, kLoudnessBlocks));
}

void Limiter::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  if (lookahead_ == 0) return;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float xl = left[i] * input_gain_, xr = right[i] * input_gain_;
    const float p = linked_peak(xl, xr);
    const float h = window_min(p > ceiling_ ? ceiling_ / p : 1.0f);
    const float c = gain_state_ > h ? attack_coef_ : release_coef_;
    gain_state_ = (gain_state_ - h) * c + h;
    const float dl = delay_[0][write_pos_], dr = delay_[1][write_pos_];
    delay_[0][write_pos_] = xl;
    delay_[1][write_pos_] = xr;
    write_pos_ = write_pos_ + 1 == lookahead_ ? 0 : write_pos_ + 1;
    // A falling window minimum acts at once; a rising one is followed by the release.
    const float g = nan_min(gain_state_, h);
    const float out_l = ceiling_clamp(dl * g, ceiling_);
    const float out_r = ceiling_clamp(dr * g, ceiling_);
    left[i] = out_l;
    right[i] = out_r;
    taps_.push(0, p);
    taps_.push(1, linked_peak(out_l, out_r));
    taps_.push(2, g < 1.0f ? 0.0f - level_db(g) : 0.0f);  // no logarithm while nothing is limited

    loudness(out_l, out_r);
    tp_start_ = tp_start_ == 0 ? kTpTaps - 1 : tp_start_ - 1;
    true_peak(0, out_l);
    true_peak(1, out_r);
  }
  write_values(left.size());
}

void Limiter::write_values(std::size_t frames) {
  TapSet& set = taps_.set();
  set.set_value(0, 0.0f - level_db(gain_state_));
  set.set_value(1, level_db(tp_hold_));
  set.set_value(2, momentary_lufs_);
  set.set_value(3, short_term_lufs_);
  set.set_value(4, level_db(tp_max_));
  // Falls 20 dB per second of audio.
  tp_hold_ *= std::pow(10.0f, -static_cast<float>(frames) / sample_rate_);
}

void Limiter::reset() {
  std::fill(delay_[0].begin(), delay_[0].end(), 0.0f);
  std::fill(delay_[1].begin(), delay_[1].end(), 0.0f);
  clear_window();
  gain_state_ = 1.0f;
  write_pos_ = 0;
  clear_meters();
}

}  // namespace hm
