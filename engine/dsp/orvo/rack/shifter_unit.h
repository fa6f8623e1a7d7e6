#pragma once
// Frequency shifter: a 90-degree pair of all-pass chains turns each channel into its analytic
// signal, which a quadrature oscillator moves by a fixed number of hertz; ring mode multiplies
// by the oscillator's sine instead. Effect 11 of the rack and the stand-alone `shifter`.
#include <array>

#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

class ShifterUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override { rate_ = sample_rate; }
  // Clears the chains and the feedback; the oscillator runs on, so a reset mid-sweep does not
  // jump its phase.
  void reset() override;
  // values: shift_hz, mode (0 shift, 1 ring), feedback, spread, mix.
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  float phase() const { return phase_; }

  // One chain of four second-order all-passes, y[n] = a (x[n] + y[n-2]) - x[n-2].
  struct Chain {
    std::array<float, 4> x1{}, x2{}, y1{}, y2{};
    // [audio-thread, no alloc]
    float process(float x, const std::array<float, 4>& a);
  };
  static const std::array<float, 4> kChainA;
  static const std::array<float, 4> kChainB;

 private:
  struct Channel {
    Chain a, b;
    float a_prev = 0.0f;  // chain A's output one sample ago
    float last = 0.0f;    // the feedback source
  };
  std::array<Channel, 2> ch_{};
  float rate_ = 48000.0f;
  float phase_ = 0.0f;
};

}  // namespace hm
