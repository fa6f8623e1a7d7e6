#pragma once
// The tempo-locked volume shaper: ducks once per cycle with one of seven shapes, or, with a
// sidechain and trigger 1, whenever the sidechain is loud.
#include "engine/dsp/orvo/rack/fx_unit.h"
#include "engine/dsp/orvo/rack/tempo_sync.h"

namespace hm {

// Own values: rate (cycle index), shape, depth, smooth, mix, trigger (0 tempo, 1 sidechain).
class PumpUnit final : public FxUnit {
 public:
  void reset() override {
    clock_.reset();
    gain_ = 1.0f;
    envelope_ = 0.0f;
  }
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  void meters(std::array<float, 8>& out) override {
    out[0] = gain_;
    out[1] = keyed_ ? 1.0f : 0.0f;
  }
  // [any-thread, no alloc] the opening curve of a shape at h (0..1 through the cycle).
  static float opening(unsigned shape, float h);

  float gain() const { return gain_; }
  const BeatClock& clock() const { return clock_; }

 private:
  BeatClock clock_;
  float gain_ = 1.0f;
  float envelope_ = 0.0f;
  bool keyed_ = false;
};

}  // namespace hm
