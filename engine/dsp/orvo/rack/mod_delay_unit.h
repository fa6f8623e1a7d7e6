#pragma once
// The chorus (two voices) and the flanger (one voice): a delay swept by a sine from `delay` to
// delay + depth, the voices half a cycle apart and the right channel a quarter cycle ahead.
#include "engine/dsp/orvo/rack/units.h"

namespace hm {

class ModDelayUnit final : public DelayLinesUnit {
 public:
  explicit ModDelayUnit(unsigned voices) : DelayLinesUnit(2, 0.07), voices_(voices) {}
  void reset() override;
  // values: rate (Hz), depth (ms), delay (ms), feedback, mix.
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  float phase() const { return phase_; }

 private:
  unsigned voices_;
  float phase_ = 0.0f;
};

}  // namespace hm
