#pragma once
// The tempo-locked gate: cuts the signal into steps with one of eight 16-step patterns.
#include "engine/dsp/orvo/rack/fx_unit.h"
#include "engine/dsp/orvo/rack/tempo_sync.h"

namespace hm {

// Own values: rate (cycle index: the length of one step), pattern, depth, smooth, mix.
class GateUnit final : public FxUnit {
 public:
  void reset() override {
    clock_.reset();
    gain_ = 1.0f;
  }
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  void meters(std::array<float, 8>& out) override { out[0] = gain_; }
  float gain() const { return gain_; }
  const BeatClock& clock() const { return clock_; }

 private:
  BeatClock clock_;
  float gain_ = 1.0f;
};

}  // namespace hm
