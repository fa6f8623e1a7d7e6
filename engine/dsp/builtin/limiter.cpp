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
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t l = 0; l < 4; ++l) tp_wide_[j][k][l] = tp_phases_[k][j];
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
  tp_scratch_.assign(kTpTaps - 1 + kTpChunk, 0.0f);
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
  block_pos_ = blocks_filled_ = 0;
  block_count_ = 0;
  momentary_lufs_ = short_term_lufs_ = -120.0f;
  tp_hold_ = tp_max_ = 0.0f;
}

void Limiter::apply_params(const ParamMap& p) {
  input_gain_ = db_to_gain(param_f32(p, "gain_db", 0.0f));
  ceiling_ = db_to_gain(param_f32(p, "ceiling_db", -1.0f));
  release_coef_ = dynamics_time_coef(param_f32(p, "release_ms", 120.0f), sample_rate_);
}

inline float Limiter::window_min(float required) {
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

void Limiter::true_peak(std::size_t ch, std::span<const float> out) {
  constexpr std::size_t kBefore = kTpTaps - 1;
  auto& hist = tp_history_[ch];
  float* x = tp_scratch_.data();
  // Within a block the held peak only rises (it decays at the block's end), so the order in
  // which samples raise it does not matter: a channel's block is interpolated in one run.
  for (std::size_t at = 0; at < out.size(); at += kTpChunk) {
    const std::size_t n = std::min(kTpChunk, out.size() - at);
    std::copy(hist.begin(), hist.end(), x);
    std::copy_n(out.data() + at, n, x + kBefore);
    // No interpolated value exceeds the largest magnitude around it times the phases' largest
    // absolute sum: a run under the held peak (never above the largest) changes neither. This
    // skips all the per-sample test "under 0.6 of both peaks" skips, and more. The output is
    // clamped and never NaN, so plain comparisons serve.
    float m = 0.0f;
    for (std::size_t i = 0; i < kBefore + n; ++i) m = std::max(m, std::fabs(x[i]));
    if (m * tp_gain_bound_ > tp_hold_ || m * tp_gain_bound_ > tp_max_) {
      float w = 0.0f;
      for (std::size_t i = 0; i < n; i += 4) {
        // Four output samples at once; past the run's end the lanes read stale scratch and
        // are left out of the maximum.
        // One sum per phase, each four lanes wide, kept apart so they stay in registers.
        float y0[4] = {}, y1[4] = {}, y2[4] = {}, y3[4] = {};
        for (std::size_t j = 0; j < kTpTaps; ++j) {
          const float* s = x + kBefore + i - j;  // s[l]: sample i + l, j steps back
          const auto& c = tp_wide_[j];
          for (std::size_t l = 0; l < 4; ++l) y0[l] += c[0][l] * s[l];
          for (std::size_t l = 0; l < 4; ++l) y1[l] += c[1][l] * s[l];
          for (std::size_t l = 0; l < 4; ++l) y2[l] += c[2][l] * s[l];
          for (std::size_t l = 0; l < 4; ++l) y3[l] += c[3][l] * s[l];
        }
        const std::size_t lanes = std::min<std::size_t>(4, n - i);
        for (std::size_t l = 0; l < lanes; ++l)
          w = std::max({w, std::fabs(y0[l]), std::fabs(y1[l]), std::fabs(y2[l]), std::fabs(y3[l])});
      }
      tp_hold_ = std::max(tp_hold_, w);
      tp_max_ = std::max(tp_max_, w);
    }
    std::copy_n(x + n, kBefore, hist.begin());
  }
}

void Limiter::loudness(std::span<const float> left, std::span<const float> right) {
  // Filters and counters as locals for the run, so they stay in registers.
  std::array<Biquad, 4> k = k_filter_;
  double energy = block_energy_;
  std::uint32_t count = block_count_;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float kl = k[2].process(k[0].process(left[i]));
    const float kr = k[3].process(k[1].process(right[i]));
    energy += static_cast<double>(kl * kl + kr * kr);
    if (++count < block_len_) continue;
    close_loudness_block(energy / count);
    energy = 0.0;
    count = 0;
  }
  k_filter_ = k;
  block_energy_ = energy;
  block_count_ = count;
}

void Limiter::close_loudness_block(double mean_square) {
  loudness_blocks_[block_pos_] = mean_square;
  block_pos_ = (block_pos_ + 1) % kLoudnessBlocks;
  const std::size_t f = blocks_filled_ + 1;
  blocks_filled_ = std::min(f, kLoudnessBlocks);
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
  const std::size_t n = left.size();
  // The running state as locals, so the writes to the buffers cannot be taken for its own.
  float gain_state = gain_state_;
  std::size_t pos = write_pos_;
  float* delay_l = delay_[0].data();
  float* delay_r = delay_[1].data();
  for (std::size_t i = 0; i < n; ++i) {
    const float xl = left[i] * input_gain_, xr = right[i] * input_gain_;
    const float p = linked_peak(xl, xr);
    const float h = window_min(p > ceiling_ ? ceiling_ / p : 1.0f);
    const float c = gain_state > h ? attack_coef_ : release_coef_;
    gain_state = (gain_state - h) * c + h;
    const float dl = delay_l[pos], dr = delay_r[pos];
    delay_l[pos] = xl;
    delay_r[pos] = xr;
    pos = pos + 1 == lookahead_ ? 0 : pos + 1;
    // A falling window minimum acts at once; a rising one is followed by the release.
    const float g = nan_min(gain_state, h);
    const float out_l = ceiling_clamp(dl * g, ceiling_);
    const float out_r = ceiling_clamp(dr * g, ceiling_);
    left[i] = out_l;
    right[i] = out_r;
    taps_.push(0, p);
    taps_.push(1, linked_peak(out_l, out_r));
    taps_.push(2, g < 1.0f ? 0.0f - level_db(g) : 0.0f);  // no logarithm while nothing is limited
  }
  gain_state_ = gain_state;
  write_pos_ = pos;
  // Both meters read the finished output; a block at a time is the same as a sample at a time.
  loudness(left.first(n), right.first(n));
  true_peak(0, left.first(n));
  true_peak(1, right.first(n));
  write_values(n);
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
