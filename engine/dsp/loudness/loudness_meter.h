#pragma once
// Loudness as ITU-R BS.1770 measures it: K-weighted mean square over 100 ms blocks, the momentary
// loudness over the newest 400 ms and the short-term over the newest 3 s (both ungated), and the
// true peak through a 4x oversampling interpolator. One meter for the limiter's readouts, the
// preset calibration tools and the tests that hold presets to their level.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/dsp/filters/biquad.h"

namespace hm {

// The two K-weighting stages at any rate, in the standard's own form (its shelf and high-pass
// with their corner, gain and Q, through the bilinear transform), so the loudness agrees with
// standard meters; at 48 kHz they are the standard's coefficients.
// [any-thread, no alloc]
std::array<BiquadCoeffs, 2> k_weighting_design(double sample_rate);

// The four phases of the 48-tap true-peak interpolator (1/8, 3/8, 5/8, 7/8 of a sample between
// stored samples), each normalised to sum to 1.
using TruePeakPhases = std::array<std::array<float, 12>, 4>;
// [any-thread]
TruePeakPhases true_peak_phases();

class LoudnessMeter {
 public:
  static constexpr std::size_t kBlocks = 30;  // 3 s of 100 ms blocks
  static constexpr std::size_t kTpTaps = 12;
  static constexpr std::size_t kTpChunk = 256;

  // [main-thread]
  LoudnessMeter();
  // [main-thread] the only place that allocates.
  void prepare(float sample_rate);
  // [audio-thread, no alloc] back to silence: no blocks, no peaks.
  void reset();
  // [audio-thread, no alloc] any number of frames; the readouts move once per finished block.
  void process(std::span<const float> left, std::span<const float> right);

  // The newest 400 ms and 3 s (fewer at the start), -120 before the first block and in silence.
  float momentary_lufs() const { return momentary_lufs_; }
  float short_term_lufs() const { return short_term_lufs_; }
  // The loudest whole 400 ms window since the reset, -120 before there is one.
  double loudest_momentary_lufs() const { return loudest_momentary_lufs_; }
  // The largest true peak since the reset (linear), and a held one its owner lets fall.
  float true_peak() const { return tp_max_; }
  float true_peak_hold() const { return tp_hold_; }
  // [audio-thread, no alloc]
  void scale_hold(float factor) { tp_hold_ *= factor; }

  std::uint32_t block_len() const { return block_len_; }
  const TruePeakPhases& tp_phases() const { return tp_phases_; }

 private:
  void loudness(std::span<const float> left, std::span<const float> right);
  void true_peak(std::size_t ch, std::span<const float> in);
  void close_block(double mean_square);

  TruePeakPhases tp_phases_{};
  float tp_gain_bound_ = 0.0f;  // the largest sum of absolute taps of a phase
  // Each channel's last 11 samples, oldest first: what the interpolator needs before a block's
  // first sample.
  std::array<std::array<float, kTpTaps - 1>, 2> tp_history_{};
  // The history and up to kTpChunk samples of one channel in one run; sized in prepare.
  std::vector<float> tp_scratch_;
  std::array<double, kBlocks> blocks_{};
  // Stage 1 left, stage 1 right, stage 2 left, stage 2 right.
  std::array<Biquad, 4> k_filter_{};
  double block_energy_ = 0.0;
  std::size_t block_pos_ = 0;
  std::size_t blocks_filled_ = 0;
  std::uint32_t block_count_ = 0;
  std::uint32_t block_len_ = 4800;
  float momentary_lufs_ = -120.0f;
  float short_term_lufs_ = -120.0f;
  double loudest_momentary_lufs_ = -120.0;
  float tp_hold_ = 0.0f;
  float tp_max_ = 0.0f;
};

struct LoudnessReading {
  double loudest_momentary_lufs = -120.0;  // -120 for silence or less than 400 ms
  double true_peak_dbtp = -120.0;          // -120 for silence
};

// [any-thread] the whole of a stereo recording through one meter (a mono one as both channels).
LoudnessReading measure_loudness(std::span<const float> left, std::span<const float> right, float sample_rate);

}  // namespace hm
