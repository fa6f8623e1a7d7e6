#pragma once
// One unit of the Orvo effects rack. The rack (and the stand-alone effect devices) drive every
// unit through these five operations; a unit that needs none of the optional ones leaves them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "engine/device/events.h"

namespace hm {

// [any-thread, no alloc] the context of samples at..at+n of a block: its own song position and
// its own slice of the sidechain (shorter or empty where the sidechain ends).
inline ProcessContext chunk_context(const ProcessContext& ctx, std::size_t at, std::size_t n) {
  ProcessContext sub = ctx;
  sub.position = ctx.position + at;
  if (ctx.sidechain) {
    const auto cut = [&](std::span<const float> s) {
      return at < s.size() ? s.subspan(at, std::min(n, s.size() - at)) : std::span<const float>{};
    };
    sub.sidechain = Sidechain{cut(ctx.sidechain->left), cut(ctx.sidechain->right)};
  }
  return sub;
}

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
