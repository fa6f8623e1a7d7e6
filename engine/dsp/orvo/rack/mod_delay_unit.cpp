/*
 * Blends the input with one or two copies whose delay follows a sine, and feeds the averaged
 * copies back into the lines. For each sample the phase advances, all voices are read from both
 * lines, and only then are the lines written. Without line memory the audio passes unchanged.
 */
#include "engine/dsp/orvo/rack/mod_delay_unit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/rack/line_read.h"

namespace hm {

void ModDelayUnit::reset() {
  DelayLinesUnit::reset();
  phase_ = 0.0f;
}

void ModDelayUnit::process(std::span<const float> values, std::span<float> left,
                           std::span<float> right, const FxUnitContext&) {
  std::vector<float>& bl = memory_[0];
  std::vector<float>& br = memory_[1];
  if (bl.empty()) return;
  const float rate_hz = values[0], depth_ms = values[1], delay_ms = values[2];
  const float feedback = values[3], mix = values[4];
  const std::size_t mask = bl.size() - 1;
  const float inc = rate_hz / rate_;
  const float base = delay_ms * rate_ / 1000.0f;
  const float sweep = depth_ms * rate_ / 1000.0f;
  const float maxd = static_cast<float>(bl.size() - 4);
  const float per_voice = 1.0f / static_cast<float>(voices_);
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  const auto delay_at = [&](float phase) {
    // Under 1 sample the interpolation would blend in the slot at write_, which still holds the
    // oldest sample. At 48 kHz, a delay of 5 ms and a depth of 2 ms sweep from 240 to 336 samples.
    return std::min(maxd, std::max(1.0f, base + sweep * (0.5f + 0.5f * std::sin(kTwoPi * phase))));
  };
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    phase_ += inc;
    // One subtraction is enough as long as the rate stays below the sample rate.
    if (phase_ >= 1.0f) phase_ -= 1.0f;
    float wet_l = 0.0f, wet_r = 0.0f;
    for (unsigned v = 0; v < voices_; ++v) {
      const float offset = 0.5f * static_cast<float>(v);
      wet_l += read_line(bl, mask, write_, delay_at(phase_ + offset));
      wet_r += read_line(br, mask, write_, delay_at(phase_ + 0.25f + offset));
    }
    wet_l *= per_voice;
    wet_r *= per_voice;
    const float xl = left[j], xr = right[j];
    // The tiny constant keeps the recirculating signal out of the denormal range.
    bl[write_] = feedback * wet_l + xl + 1e-20f;
    br[write_] = feedback * wet_r + xr + 1e-20f;
    left[j] = xl + (wet_l - xl) * mix;
    right[j] = xr + (wet_r - xr) * mix;
    // Both lines share this index, so it moves once per sample, after both writes.
    write_ = (write_ + 1) & mask;
  }
}

}  // namespace hm
