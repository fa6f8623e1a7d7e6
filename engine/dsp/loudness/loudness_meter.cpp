#include "engine/dsp/loudness/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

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

LoudnessMeter::LoudnessMeter() : tp_phases_(true_peak_phases()) {
  for (const auto& phase : tp_phases_) {
    float sum = 0.0f;
    for (float c : phase) sum += std::fabs(c);
    tp_gain_bound_ = std::max(tp_gain_bound_, sum * 1.0001f);  // a hair over, for the rounding of the sums
  }
}

void LoudnessMeter::prepare(float rate) {
  const auto k = k_weighting_design(rate);
  k_filter_[0].coeffs = k_filter_[1].coeffs = k[0];
  k_filter_[2].coeffs = k_filter_[3].coeffs = k[1];
  block_len_ = std::max<std::uint32_t>(1, saturating_cast<std::uint32_t>(0.1f * rate));
  tp_scratch_.assign(kTpTaps - 1 + kTpChunk, 0.0f);
  reset();
}

void LoudnessMeter::reset() {
  for (auto& f : k_filter_) f.clear();
  tp_history_ = {};
  blocks_ = {};
  block_energy_ = 0.0;
  block_pos_ = blocks_filled_ = 0;
  block_count_ = 0;
  momentary_lufs_ = short_term_lufs_ = -120.0f;
  loudest_momentary_lufs_ = -120.0;
  tp_hold_ = tp_max_ = 0.0f;
}

void LoudnessMeter::process(std::span<const float> left, std::span<const float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  if (tp_scratch_.empty()) return;  // never prepared
  loudness(left.first(n), right.first(n));
  true_peak(0, left.first(n));
  true_peak(1, right.first(n));
}

HM_VECTOR_CLONES void LoudnessMeter::true_peak(std::size_t ch, std::span<const float> in) {
  using F8 = float __attribute__((vector_size(32)));
  constexpr std::size_t kBefore = kTpTaps - 1;
  auto& hist = tp_history_[ch];
  float* x = tp_scratch_.data();
  // Within a block the held peak only rises (its owner lets it fall between blocks), so the order
  // in which samples raise it does not matter: a channel's block is interpolated in one run.
  for (std::size_t at = 0; at < in.size(); at += kTpChunk) {
    const std::size_t n = std::min(kTpChunk, in.size() - at);
    std::copy(hist.begin(), hist.end(), x);
    std::copy_n(in.data() + at, n, x + kBefore);
    // No interpolated value exceeds the largest magnitude around it times the phases' largest
    // absolute sum (at least 1, so the stored samples are covered too): a run under both peaks
    // changes neither. A NaN fails the comparisons and leaves the peaks as they are.
    float m = 0.0f;
    for (std::size_t i = 0; i < kBefore + n; ++i) m = std::max(m, std::fabs(x[i]));
    if (m * tp_gain_bound_ > tp_hold_ || m * tp_gain_bound_ > tp_max_) {
      // Eight interpolated samples per step, one sum per phase, each tap's products added in
      // order. Past the run's end the lanes read stale scratch and are left out of the maximum.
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
      // The stored samples are points of the oversampled signal too.
      float top = 0.0f;
      for (std::size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(x[kBefore + i]));
      for (std::size_t l = 0; l < 8; ++l) top = std::max(top, w[l]);
      tp_hold_ = std::max(tp_hold_, top);
      tp_max_ = std::max(tp_max_, top);
    }
    std::copy_n(x + n, kBefore, hist.begin());
  }
}

void LoudnessMeter::loudness(std::span<const float> left, std::span<const float> right) {
  // Both channels side by side through each stage, the counters as locals for the run.
  BiquadLanes shelf = BiquadLanes::load(k_filter_[0], k_filter_[1]);
  BiquadLanes high_pass = BiquadLanes::load(k_filter_[2], k_filter_[3]);
  double energy = block_energy_;
  std::uint32_t count = block_count_;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const StereoLanes k = high_pass.process(shelf.process(StereoLanes{left[i], right[i], 0.0f, 0.0f}));
    energy += static_cast<double>(k[0] * k[0] + k[1] * k[1]);
    if (++count < block_len_) continue;
    close_block(energy / count);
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

void LoudnessMeter::close_block(double mean_square) {
  blocks_[block_pos_] = mean_square;
  block_pos_ = (block_pos_ + 1) % kBlocks;
  const std::size_t f = blocks_filled_ + 1;
  blocks_filled_ = std::min(f, kBlocks);
  // Ungated means of the newest 4 and 30 blocks, both updated every block.
  auto lufs_of_newest = [&](std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 1; i <= count; ++i) sum += blocks_[(block_pos_ + kBlocks - i) % kBlocks];
    const double mean = sum / static_cast<double>(count);
    return mean <= 1e-12 ? -120.0 : 10.0 * std::log10(mean) - 0.691;
  };
  const double momentary = lufs_of_newest(std::min<std::size_t>(f, 4));
  momentary_lufs_ = static_cast<float>(momentary);
  short_term_lufs_ = static_cast<float>(lufs_of_newest(std::min<std::size_t>(f, kBlocks)));
  if (f >= 4) loudest_momentary_lufs_ = std::max(loudest_momentary_lufs_, momentary);
}

LoudnessReading measure_loudness(std::span<const float> left, std::span<const float> right, float sample_rate) {
  LoudnessMeter meter;
  meter.prepare(sample_rate);
  meter.process(left, right);
  LoudnessReading r;
  r.loudest_momentary_lufs = meter.loudest_momentary_lufs();
  const float peak = meter.true_peak();
  r.true_peak_dbtp = peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -120.0;
  return r;
}

}  // namespace hm
