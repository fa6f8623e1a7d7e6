#pragma once
// Limiter (device id "limiter"): look-ahead brickwall limiter. The gain that keeps every sample
// under the ceiling is found 5 ms ahead, applied to the delayed signal and released smoothly;
// a final clamp guarantees the ceiling. Meters the output's 4x oversampled true peak and its
// momentary (400 ms) and short-term (3 s) K-weighted loudness.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// The two K-weighting stages of ITU-R BS.1770 at any rate, in the standard's own form (its
// shelf and high-pass with their corner, gain and Q, through the bilinear transform), so the
// loudness agrees with standard meters; at 48 kHz they are the standard's coefficients.
// [any-thread, no alloc]
std::array<BiquadCoeffs, 2> k_weighting_design(double sample_rate);

// The four phases of the 48-tap true-peak interpolator (1/8, 3/8, 5/8, 7/8 of a sample
// between stored samples), each normalised to sum to 1.
using TruePeakPhases = std::array<std::array<float, 12>, 4>;
// [any-thread]
TruePeakPhases true_peak_phases();

// Meter taps: 0 input level after the gain, 1 output level, 2 reduction dB of this sample.
// Readouts: 0 reduction dB, 1 held true peak dBTP, 2 momentary LUFS, 3 short-term LUFS,
// 4 largest true peak dBTP.
class Limiter final : public Device {
 public:
  static constexpr std::size_t kLoudnessBlocks = 30;
  static constexpr std::size_t kTpTaps = 12;
  static constexpr std::size_t kTpChunk = 256;
  static constexpr std::size_t kChunk = 64;

  // [main-thread]
  Limiter();
  // [main-thread] sizes the look-ahead for the rate; the only place that allocates.
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc] the look-ahead in samples
  std::uint32_t latency() const override { return static_cast<std::uint32_t>(lookahead_); }
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  const TruePeakPhases& tp_phases() const { return tp_phases_; }
  const Biquad& k_filter(std::size_t i) const { return k_filter_[i]; }
  float momentary_lufs() const { return momentary_lufs_; }
  float short_term_lufs() const { return short_term_lufs_; }
  std::uint32_t block_len() const { return block_len_; }

 private:
  void clear_window();
  void clear_meters();
  // [audio-thread, no alloc] one chunk of at most kChunk frames: gain, delay, clamp, meters.
  void limit(float* left, float* right, std::size_t n);
  // [audio-thread, no alloc] the meters of a finished block, a channel at a time for the peak.
  void true_peak(std::size_t ch, std::span<const float> out);
  void loudness(std::span<const float> left, std::span<const float> right);
  void close_loudness_block(double mean_square);
  void write_values(std::size_t frames);

  std::array<std::vector<float>, 2> delay_;
  // The gains required by the last `lookahead` input samples, as a sliding minimum: a ring of
  // (gain, sample number) pairs whose gains rise from front to back, so the front is the
  // window's smallest gain. Every required gain is at most 1, so an empty start reads as
  // the window of ones it stands for.
  struct Required {
    float gain;
    std::uint64_t at;
  };
  std::vector<Required> window_;
  std::size_t window_front_ = 0, window_size_ = 0;
  std::uint64_t sample_number_ = 0;
  TapWriter taps_;
  std::size_t lookahead_ = 240;
  std::size_t write_pos_ = 0;
  TruePeakPhases tp_phases_{};
  float tp_gain_bound_ = 0.0f;  // the largest sum of absolute taps of a phase
  // Each channel's last 11 output samples, oldest first: what the interpolator needs before
  // a block's first sample.
  std::array<std::array<float, kTpTaps - 1>, 2> tp_history_{};
  // The history and up to kTpChunk samples of one channel in one run; sized in prepare.
  std::vector<float> tp_scratch_;
  std::array<double, kLoudnessBlocks> loudness_blocks_{};
  // Stage 1 left, stage 1 right, stage 2 left, stage 2 right.
  std::array<Biquad, 4> k_filter_{};
  double block_energy_ = 0.0;
  std::size_t block_pos_ = 0;
  std::size_t blocks_filled_ = 0;
  std::uint32_t block_count_ = 0;
  std::uint32_t block_len_ = 4800;
  float momentary_lufs_ = -120.0f;
  float short_term_lufs_ = -120.0f;
  float tp_hold_ = 0.0f;
  float tp_max_ = 0.0f;
  float sample_rate_ = 48000.0f;
  float input_gain_ = 1.0f;
  float ceiling_ = 0.89f;
  float release_coef_ = 0.0f;
  float attack_coef_ = 0.0f;
  float gain_state_ = 1.0f;
};

}  // namespace hm
