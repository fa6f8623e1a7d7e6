#include "engine/dsp/builtin/limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

// Limited to [-ceiling, ceiling]; a NaN (an infinite input times a zero gain) becomes silence
// rather than reaching the output and the loudness filters.
inline float ceiling_clamp(float v, float ceiling) {
  const float low = v < -ceiling ? -ceiling : (v == v ? v : 0.0f);
  return v > ceiling ? ceiling : low;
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

HM_VECTOR_CLONES void Limiter::true_peak(std::size_t ch, std::span<const float> out) {
  using F8 = float __attribute__((vector_size(32)));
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
      // Eight output samples per step, one sum per phase, each tap's products added in order.
      // Past the run's end the lanes read stale scratch and are left out of the maximum.
      F8 w{};
      for (std::size_t i = 0; i < n; i += 8) {
        F8 y0{}, y1{}, y2{}, y3{};
        for (std::size_t j = 0; j < kTpTaps; ++j) {
          F8 v;
          std::memcpy(&v, x + kBefore + i - j, sizeof v);  // lane l: sample i + l, j steps back
          y0 += tp_phases_[0][j] * v;
          y1 += tp_phases_[1][j] * v;
          y2 += tp_phases_[2][j] * v;
          y3 += tp_phases_[3][j] * v;
        }
        y0 = y0 < 0.0f ? -y0 : y0;
        y1 = y1 < 0.0f ? -y1 : y1;
        y2 = y2 < 0.0f ? -y2 : y2;
        y3 = y3 < 0.0f ? -y3 : y3;
        const F8 a = y0 > y1 ? y0 : y1, b = y2 > y3 ? y2 : y3;
        F8 y = a > b ? a : b;
        if (n - i < 8) {
          const F8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
          y = lane < static_cast<float>(n - i) ? y : 0.0f;
        }
        w = w > y ? w : y;
      }
      float top = 0.0f;
      for (std::size_t l = 0; l < 8; ++l) top = std::max(top, w[l]);
      tp_hold_ = std::max(tp_hold_, top);
      tp_max_ = std::max(tp_max_, top);
    }
    std::copy_n(x + n, kBefore, hist.begin());
  }
}

void Limiter::loudness(std::span<const float> left, std::span<const float> right) {
  // Both channels side by side through each stage, the counters as locals for the run.
  BiquadLanes shelf = BiquadLanes::load(k_filter_[0], k_filter_[1]);
  BiquadLanes high_pass = BiquadLanes::load(k_filter_[2], k_filter_[3]);
  double energy = block_energy_;
  std::uint32_t count = block_count_;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const StereoLanes k = high_pass.process(shelf.process(StereoLanes{left[i], right[i], 0.0f, 0.0f}));
    energy += static_cast<double>(k[0] * k[0] + k[1] * k[1]);
    if (++count < block_len_) continue;
    close_loudness_block(energy / count);
    energy = 0.0;
    count = 0;
  }
  shelf.flush_tiny();
  high_pass.flush_tiny();
  shelf.store(k_filter_[0], k_filter_[1]);
  high_pass.store(k_filter_[2], k_filter_[3]);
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
  for (std::size_t at = 0; at < n; at += kChunk) limit(left.data() + at, right.data() + at, std::min(kChunk, n - at));
  // Both meters read the finished output; a block at a time is the same as a sample at a time.
  loudness(left.first(n), right.first(n));
  true_peak(0, left.first(n));
  true_peak(1, right.first(n));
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
