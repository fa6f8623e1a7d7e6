#pragma once
// Four short, slowly moving taps per channel, mixed with opposite signs into left and right:
// width without an audible sweep. Its taps never reach zero delay, so even at amount 0 the
// four static taps still widen.
#include "engine/dsp/orvo/rack/units.h"

namespace hm {

class DimensionUnit final : public DelayLinesUnit {
 public:
  DimensionUnit() : DelayLinesUnit(2, 0.06) {}
  // values: amount, rate (Hz), mix. reset (inherited) zeroes the two memories only.
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  float phase() const { return phase_; }

 private:
  float phase_ = 0.0f;
};

}  // namespace hm
