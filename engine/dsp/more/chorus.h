#pragma once
// Chorus (device id "chorus"): one modulated, fed-back delay tap per channel; the right
// channel's sine LFO runs a quarter cycle ahead of the left's. The 100 ms lines are sized
// in prepare, which keeps the LFO phase so a rate change does not jump the sweep.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class Chorus final : public Device {
 public:
  // Readouts in the TapSet's values.
  static constexpr std::size_t kPhase = 0;  // LFO phase in cycles after the last block
  static constexpr std::size_t kPeak = 1;   // the block's output peak, both channels

  // [main-thread]
  Chorus();
  // [main-thread] allocates the lines
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::size_t line_length() const { return lines_[0].size(); }
  std::uint64_t write_pos() const { return write_pos_; }
  float phase() const { return phase_; }
  // Delay of one channel in samples at an LFO phase (cycles), as process computes it.
  // [any-thread, no alloc]
  float delay_samples(float phase) const;

 private:
  std::array<std::vector<float>, 2> lines_;
  TapWriter taps_;
  std::uint64_t write_pos_ = 0;
  float sample_rate_ = 48000.0f;
  float phase_ = 0.0f;
  float rate_hz_ = 0.8f;
  float depth_ms_ = 3.0f;
  float delay_ms_ = 12.0f;
  float feedback_ = 0.0f;
  float mix_ = 0.4f;
};

}  // namespace hm
