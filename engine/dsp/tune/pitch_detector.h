#pragma once
// Monophonic period tracker for a voice or a single-note instrument, fed one sample at a time.
// It low-passes and decimates to about 12 kHz, and every 2 ms (voiced) or 4 ms (otherwise)
// evaluates a normalised square-difference function over its lag range, picks the fundamental
// with a preference for the previous period, and runs a voiced/unvoiced state machine with
// hysteresis. It only measures: no smoothing over time, no notes.
//
// Owners call prepare, then set_range; after every push that returns true they read voiced(),
// period() (decimated samples; x decimation() for input samples) and clarity().
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/dsp/filters/biquad.h"

namespace hm {

class PitchDetector {
 public:
  static constexpr std::size_t kRingLength = 2048;
  static constexpr std::size_t kWorkLength = 528;
  static constexpr std::size_t kNsdfLength = 268;
  static constexpr std::uint64_t kLagFloor = 3;
  static constexpr std::uint64_t kLagCeiling = 258;

  // [main-thread] unvoiced, empty history, identity filters, 12000 Hz decimated rate.
  PitchDetector() = default;

  // [main-thread] decimation, filters for this input rate; then the state is cleared.
  void prepare(float sample_rate);
  // [main-thread] or [audio-thread, no alloc]: the lag range for these frequencies.
  void set_range(float low_hz, float high_hz);
  // [audio-thread, no alloc] back to unvoiced with an empty history; keeps rate and range.
  void reset();
  // [audio-thread, no alloc] one input sample; true exactly when an analysis frame completed.
  bool push(float x) {
    // A non-finite sample would stay in the filter states for good: it counts as silence.
    if (!std::isfinite(x)) x = 0.0f;
    const float y = lowpass_.process(x + 1e-15f);
    acc_ += y;
    if (++dec_count_ < decimation_) return false;
    return push_decimated();
  }

  bool voiced() const { return voiced_; }
  // Fractional period in decimated samples; 0 = none.
  float period() const { return period_; }
  // Height of the chosen peak of the last analysis, about 0..1; 0 when none.
  float clarity() const { return clarity_; }
  std::uint64_t decimation() const { return decimation_; }
  // Decimated sample rate in Hz.
  float rate() const { return rate_; }
  std::uint64_t min_lag() const { return min_lag_; }
  std::uint64_t max_lag() const { return max_lag_; }

 private:
  // [audio-thread, no alloc]
  bool push_decimated();
  // [audio-thread, no alloc] one analysis frame: the period and height it chose, or d <= 0.
  void analyse();
  // [audio-thread, no alloc]
  void accept(float d);
  // [audio-thread, no alloc]
  void reject();

  std::array<float, kRingLength> ring_{};
  std::array<float, kWorkLength> work_{};
  std::array<float, kNsdfLength> nsdf_{};
  std::uint64_t decimation_ = 4;
  std::uint64_t dec_count_ = 0;
  std::uint64_t write_pos_ = 0;
  std::uint64_t hop_count_ = 0;
  std::uint64_t min_lag_ = 10;
  std::uint64_t max_lag_ = 200;
  float rate_ = 12000.0f;
  Biquad lowpass_;
  Biquad highpass_;
  float acc_ = 0.0f;
  float dither_ = 1e-15f;
  float period_ = 0.0f;
  float clarity_ = 0.0f;
  float jump_candidate_ = 0.0f;
  float energy_peak_ = 0.0f;
  float onset_period_ = 0.0f;
  bool voiced_ = false;
  std::uint8_t voiced_count_ = 0;
  std::uint8_t unvoiced_count_ = 0;
  std::uint8_t jump_count_ = 0;
};

}  // namespace hm
