#pragma once
// Two to eight first-order all-passes swept around a centre frequency, with feedback; half wet
// and half dry at full mix, which is what digs the notches.
#include <array>

#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

class PhaserUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override { rate_ = sample_rate; }
  void reset() override;
  // values: rate (Hz), depth, centre (Hz), feedback, mix, stages.
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  float phase() const { return phase_; }
  float sample_rate() const { return rate_; }
  // [any-thread] the all-pass coefficient the sweep gives at phase phi.
  static float coefficient(float centre_hz, float depth, float phi, float sample_rate);

 private:
  std::array<std::array<float, 8>, 2> memory_{};
  std::array<float, 2> last_{};
  float rate_ = 48000.0f;
  float phase_ = 0.0f;
};

}  // namespace hm
