/*
 * Widens stereo audio in place by adding four modulated delay taps per channel to the dry signal,
 * which stays at full level whatever the mix. Phase and write position carry on from block to
 * block.
 */
#include "engine/dsp/orvo/rack/dimension_unit.h"

#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/rack/line_read.h"

namespace hm {

void DimensionUnit::process(std::span<const float> values, std::span<float> left,
                            std::span<float> right, const FxUnitContext&) {
  std::vector<float>& bl = memory_[0];
  std::vector<float>& br = memory_[1];
  if (bl.empty()) return;
  const float depth = 0.0035f * values[0];
  const float inc = values[1] / rate_;
  const float wet = 0.5f * values[2];
  // Wrapping by mask relies on a power-of-two line length.
  const std::size_t mask = bl.size() - 1;
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    const float p = phase_ + inc;
    phase_ = p - std::floor(p);
    const float xl = left[j], xr = right[j];
    bl[write_] = xl;
    br[write_] = xr;
    // At 48 kHz and amount 1 this tap swings 168 samples either side of 288.
    const float d1 = (depth * std::sin(kTwoPi * phase_) + 0.006f) * rate_;
    const float d2 = (depth * std::sin(kTwoPi * (1.37f * phase_ + 0.25f)) + 0.010f) * rate_;
    const float d3 = (depth * std::sin(kTwoPi * (0.71f * phase_ + 0.5f)) + 0.014f) * rate_;
    const float d4 = (depth * std::sin(kTwoPi * (1.93f * phase_ + 0.75f)) + 0.018f) * rate_;
    const auto l = [&](float d) { return read_line(bl, mask, write_, d); };
    const auto r = [&](float d) { return read_line(br, mask, write_, d); };
    // The weights 1 and -0.6 swap between the sides, so each delay has opposite signs left and
    // right.
    left[j] = xl + wet * (l(d1) - 0.6f * l(d2) + l(d3) - 0.6f * l(d4));
    right[j] = xr + wet * (-0.6f * r(d1) + r(d2) - 0.6f * r(d3) + r(d4));
    write_ = (write_ + 1) & mask;
  }
}

}  // namespace hm
