#pragma once
// Gate (device id "gate"): noise gate and downward expander keyed on its own input or on the
// host's sidechain; holds open after the key falls, then closes to a fixed attenuation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input level, 1 output level, 2 key level (sidechain only).
// Readouts: 0 attenuation dB, 1 = 1 while the sidechain pair is in use.
class Gate final : public Device {
 public:
  // [main-thread]
  Gate();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::uint64_t hold_samples() const { return hold_samples_; }
  std::uint64_t hold_left() const { return hold_left_; }
  float gain() const { return gain_; }
  float floor_gain() const { return floor_gain_; }

 private:
  TapWriter taps_;
  std::uint64_t hold_samples_ = 0;
  std::uint64_t hold_left_ = 0;
  float sample_rate_ = 48000.0f;
  float threshold_ = 0.005f;
  float floor_gain_ = 0.01f;
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
  float gain_ = 1.0f;
};

}  // namespace hm
