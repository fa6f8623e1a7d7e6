#pragma once
// The rack's reverb: the suite's comb and all-pass room, configured from the rack rows.
#include <array>
#include <limits>

#include "engine/device/params.h"
#include "engine/dsp/builtin/freeverb.h"
#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

// Own values: size, damping, predelay_ms, low_cut (Hz), width, mix.
class ReverbUnit final : public FxUnit {
 public:
  // [main-thread]
  ReverbUnit();
  void prepare(float sample_rate) override;
  void reset() override { room_.reset(); }
  // The room is reconfigured only when one of its five settings moved; the mix is the unit's.
  void set_params(std::span<const float> values) override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;

  const Freeverb& room() const { return room_; }
  // size, damping, predelay_ms, low_cut, width as last applied; NaN until the first set_params.
  const std::array<float, 5>& applied() const { return applied_; }

 private:
  Freeverb room_;
  std::array<float, 5> applied_;
  ParamMap settings_;  // every key present, so reconfiguring never allocates
};

}  // namespace hm
