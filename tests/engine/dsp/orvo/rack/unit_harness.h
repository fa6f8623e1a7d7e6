#pragma once
// Driving one rack unit by hand in tests: a context, and blocks of samples through it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm::test {

struct Stereo {
  std::vector<float> l, r;
};

// Runs left/right through the unit in blocks of `block` samples, advancing the song position.
inline Stereo run_unit(FxUnit& u, const std::vector<float>& values, Stereo in, ProcessContext ctx = {},
                       std::size_t block = 64, float rate = 48000.0f, float note_hz = 220.0f) {
  ctx.sample_rate = rate;
  const std::size_t n = std::min(in.l.size(), in.r.size());
  for (std::size_t at = 0; at < n; at += block) {
    const std::size_t m = std::min(block, n - at);
    const ProcessContext sub = chunk_context(ctx, at, m);
    u.process(values, std::span<float>(in.l).subspan(at, m), std::span<float>(in.r).subspan(at, m),
              FxUnitContext{sub, rate, note_hz});
  }
  return in;
}

inline Stereo constant(std::size_t n, float l, float r) { return {std::vector<float>(n, l), std::vector<float>(n, r)}; }

}  // namespace hm::test
