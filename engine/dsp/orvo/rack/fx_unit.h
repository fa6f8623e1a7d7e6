#pragma once
// One unit of the Orvo effects rack. The rack (and the stand-alone effect devices) drive every
// unit through these five operations; a unit that needs none of the optional ones leaves them.
#include <array>
#include <span>

#include "engine/device/events.h"

namespace hm {

struct FxUnitContext {
  const ProcessContext& ctx;
  float sample_rate;
  float note_hz;  // the last played note; stand-alone devices pass 220 Hz
};

class FxUnit {
 public:
  virtual ~FxUnit() = default;
  // [main-thread] sizes the unit's memories for the rate; the only place a unit allocates.
  virtual void prepare(float /*sample_rate*/) {}
  // [audio-thread, no alloc]
  virtual void reset() {}
  // [audio-thread, no alloc] for units whose configuration is costly to rebuild per block.
  virtual void set_params(std::span<const float> /*values*/) {}
  // [audio-thread, no alloc] values are the unit's own rows (without `_on` and `_pos`);
  // left and right have equal length and are processed in place.
  virtual void process(std::span<const float> values, std::span<float> left, std::span<float> right,
                       const FxUnitContext& ctx) = 0;
  // [audio-thread, no alloc] leaves out as it is when the unit has no readouts.
  virtual void meters(std::array<float, 8>& /*out*/) {}
};

}  // namespace hm
