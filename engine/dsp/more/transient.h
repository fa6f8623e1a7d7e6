#pragma once
// Transient shaper (device id "transient"): level-independent attack and sustain. A fast and a
// slow envelope find the start of each hit, a long-held peak against the fast envelope finds
// the tail; both measures become one smoothed gain in dB on both channels. Each drum voice of
// the kit instrument also runs one directly through process.
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input level, 1 output level, 2 applied gain dB (sampled, not held).
// Readout 0: the applied gain dB.
class TransientShaper final : public Device {
 public:
  // [main-thread]
  TransientShaper();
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

  float gain_db() const { return gain_db_; }

 private:
  TapWriter taps_;
  float sample_rate_ = 48000.0f;
  float attack_db_ = 0.0f;
  float sustain_db_ = 0.0f;
  float fast_ = 0.0f;
  float slow_ = 0.0f;
  float hold_ = 0.0f;
  float gain_db_ = 0.0f;
};

}  // namespace hm
