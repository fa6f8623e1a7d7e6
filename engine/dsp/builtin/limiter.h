#pragma once
// Limiter (device id "limiter"): look-ahead brickwall limiter. The gain that keeps every sample
// under the ceiling is found 5 ms ahead, applied to the delayed signal and released smoothly;
// a final clamp guarantees the ceiling. Meters the output's 4x oversampled true peak and its
// momentary (400 ms) and short-term (3 s) K-weighted loudness through the shared loudness meter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/loudness/loudness_meter.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input level after the gain, 1 output level, 2 reduction dB of this sample.
// Readouts: 0 reduction dB, 1 held true peak dBTP, 2 momentary LUFS, 3 short-term LUFS,
// 4 largest true peak dBTP.
class Limiter final : public Device {
 public:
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

  const LoudnessMeter& meter() const { return meter_; }

 private:
  void clear_window();
  // [audio-thread, no alloc] one chunk of at most kChunk frames: gain, delay, clamp, meters.
  void limit(float* left, float* right, std::size_t n);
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
  LoudnessMeter meter_;
  float sample_rate_ = 48000.0f;
  float input_gain_ = 1.0f;
  float ceiling_ = 0.89f;
  float release_coef_ = 0.0f;
  float attack_coef_ = 0.0f;
  float gain_state_ = 1.0f;
};

}  // namespace hm
