#pragma once
// Bus compressor (device id "buscomp"): stereo-linked feed-forward VCA glue compressor with
// stepped ratio, attack and release, a program-dependent automatic release (a fast envelope
// for single hits and a slow one that holds under sustained compression), a high-pass on
// what the detector hears and an external key. Also driven directly, outside the device box,
// by the drum kit bus: apply_params and process depend only on the object, map and context.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/classic/classic.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input level, 1 output level, 2 reduction dB, 3 key level (sidechain only).
// Readouts: 0 reduction shown dB, 1 = 1 while the key is in use, 2 slow envelope dB (auto only).
class BusCompressor final : public Device {
 public:
  // [main-thread]
  BusCompressor();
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

  enum Control { kThreshold, kSlope, kMakeup, kMix, kControls };
  const SmoothedControl& control(Control c) const { return controls_[c]; }
  float main_db() const { return main_db_; }
  float slow_db() const { return slow_db_; }
  float attack_coef() const { return attack_coef_; }
  float release_coef() const { return release_coef_; }
  bool auto_release() const { return auto_release_; }
  bool key_filter_on() const { return hpf_on_; }
  const Biquad& key_filter(std::size_t ch) const { return hpf_[ch]; }

 private:
  TapWriter taps_;
  std::array<Biquad, 2> hpf_{};
  float sample_rate_ = 48000.0f;
  std::array<SmoothedControl, kControls> controls_{SmoothedControl::at(-10.0f), SmoothedControl::at(0.75f),
                                                   SmoothedControl::at(1.0f), SmoothedControl::at(1.0f)};
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
  float auto_fast_release_ = 0.0f;
  float auto_slow_release_ = 0.0f;
  float auto_slow_attack_ = 0.0f;
  float designed_hz_ = 20.0f;
  float main_db_ = 0.0f;
  float slow_db_ = 0.0f;
  bool auto_release_ = true;
  bool hpf_on_ = false;
  bool primed_ = false;
};

}  // namespace hm
