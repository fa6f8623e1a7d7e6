#pragma once
// Five plucked-string delay lines tuned to a chord on the note last played, excited by the
// signal. Effect 12 of the rack.
#include <array>

#include "engine/dsp/orvo/rack/units.h"

namespace hm {

class ResonatorUnit final : public DelayLinesUnit {
 public:
  // The lowest string is 20 Hz: each line holds rate / 20 samples and a little.
  ResonatorUnit() : DelayLinesUnit(5, 0.05) {}
  void reset() override;
  // values: tune (semitones), chord, decay, damping, mix; the strings follow ctx.note_hz.
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  // The smoothed delay of string k in samples; 0 until the first block after a reset.
  float delay(std::size_t k) const { return delay_[k]; }

 private:
  std::array<float, 5> damping_{};
  std::array<float, 5> delay_{};
  float low_ = 0.0f;
};

}  // namespace hm
