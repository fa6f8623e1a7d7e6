#pragma once
// Opto compressor (device id "opto"): a light-dependent cell drives a gain computer whose
// reduction passes a fast envelope (10 ms / 60 ms) and a slow one holding half the reduction;
// the slow release lengthens from 1 to 5 s with a memory of how long and hard it has worked.
// A biased tanh output stage adds mostly even harmonics.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/classic/classic.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input level, 1 output level, 2 total reduction dB.
// Readouts: 0 total reduction dB, 1 memory, 2 slow release time s, 3 half the slow envelope dB.
class OptoCompressor final : public Device {
 public:
  // [main-thread]
  OptoCompressor();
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

  // [any-thread, no alloc] the slow release time in seconds that a memory value gives.
  static float slow_release_s(float memory);
  // [any-thread, no alloc] its per-sample coefficient at `sample_rate`.
  static float slow_release_coef(float memory, float sample_rate);

  enum Control { kThreshold, kMakeup, kMix, kWarmth, kLimit, kControls };
  const SmoothedControl& control(Control c) const { return controls_[c]; }
  float memory() const { return memory_; }
  float slow_db() const { return slow_db_; }

 private:
  TapWriter taps_;
  std::array<DcBlocker, 2> dc_{};
  float sample_rate_ = 48000.0f;
  std::array<SmoothedControl, kControls> controls_{
      SmoothedControl::at(-14.8f), SmoothedControl::at(1.0f), SmoothedControl::at(1.0f),
      SmoothedControl::at(0.3f), SmoothedControl::at(0.0f)};
  float cell_ = 0.0f;
  float fast_db_ = 0.0f;
  float slow_db_ = 0.0f;
  float memory_ = 0.0f;
  float total_db_ = 0.0f;
  float cell_rise_ = 0.0f, cell_fall_ = 0.0f;
  float fast_attack_ = 0.0f, fast_release_ = 0.0f;
  float slow_attack_ = 0.0f;
  float memory_rise_ = 0.0f, memory_decay_ = 0.0f;
  bool primed_ = false;
};

}  // namespace hm
