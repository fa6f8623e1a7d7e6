#pragma once
// FET compressor (device id "fet"): the input gain drives the signal into a fixed threshold at
// -10 dBFS, stepped ratios 4/8/12/20 with knees that narrow as the ratio grows, an "all ratios"
// crossfade that over-compresses loud hits, and a biased saturation whose drive rises with
// the reduction, then a DC blocker, output gain and dry/wet mix.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/classic/classic.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 driven detector level, 1 output level, 2 reduction dB.
// Readouts: 0 reduction dB, 1 colour amount 0..1, 2 the smoothed all amount.
class FetCompressor final : public Device {
 public:
  // [main-thread]
  FetCompressor();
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

  // The smoothed controls in order: input gain, output gain, mix, slope, knee dB, all amount.
  enum Control { kInput, kOutput, kMix, kSlope, kKnee, kAll, kControls };
  const SmoothedControl& control(Control c) const { return controls_[c]; }
  float envelope_db() const { return envelope_db_; }
  float attack_coef() const { return attack_coef_; }
  float release_coef() const { return release_coef_; }
  float all_attack_coef() const { return all_attack_coef_; }
  float all_release_coef() const { return all_release_coef_; }

 private:
  void update_times();

  TapWriter taps_;
  std::array<DcBlocker, 2> dc_{};
  float sample_rate_ = 48000.0f;
  std::array<SmoothedControl, kControls> controls_{
      SmoothedControl::at(2.0f), SmoothedControl::at(1.0f), SmoothedControl::at(1.0f),
      SmoothedControl::at(0.75f), SmoothedControl::at(6.0f), SmoothedControl::at(0.0f)};
  float attack_us_ = 200.0f;
  float release_ms_ = 250.0f;
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
  float all_attack_coef_ = 0.0f;
  float all_release_coef_ = 0.0f;
  float envelope_db_ = 0.0f;
  bool primed_ = false;
};

}  // namespace hm
