#pragma once
// Tremolo and auto-pan (device id "tremolo"): an LFO of four shapes moves each channel's level,
// free or locked to the song. The right channel's phase offset makes it a tremolo at 0 degrees
// and an auto-pan at 180; a one-pole corner smoother keeps square and saw edges from clicking.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/modfx/synced_lfo.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input peak, 1 output peak (both channels).
class Tremolo final : public Device {
 public:
  // Readouts in the TapSet's values, written after every block.
  static constexpr std::size_t kLfoPhase = kLfoPhaseReadout;
  static constexpr std::size_t kLfoRate = kLfoRateReadout;
  static constexpr std::size_t kLeftGain = 2;   // level factors after the block
  static constexpr std::size_t kRightGain = 3;

  enum Shape { kSine, kTriangle, kSquare, kSaw };
  enum Control { kDepth, kPhase, kMix, kControls };  // phase in cycles

  // [main-thread]
  Tremolo();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] processes min(left, right) frames
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  Shape shape() const { return shape_; }
  float corner_coef() const { return corner_coef_; }
  const ParamSmoother& control(Control c) const { return controls_[c]; }
  // [any-thread, no alloc] the wave of a shape at phase q in [0, 1), -1..+1
  static float shape_value(Shape shape, float q);

 private:
  // [any-thread, no alloc] the corner coefficient for the rounding time at the stored rate
  void set_corner(float smooth_ms);

  TapWriter taps_;
  std::array<ParamSmoother, kControls> controls_{};
  Shape shape_ = kSine;
  std::array<float, 2> gains_{1.0f, 1.0f};
  SyncedLfo lfo_;
  float sample_rate_ = 48000.0f;
  float rate_hz_ = 4.0f;
  float sync_ = 0.0f;
  float smooth_ms_ = 2.0f;  // last applied, so that prepare can follow a new rate
  float corner_coef_ = 0.01f;
};

}  // namespace hm
