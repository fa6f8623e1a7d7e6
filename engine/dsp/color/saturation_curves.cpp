#include "engine/dsp/color/saturation_curves.h"

#include "engine/util/numerics.h"

namespace hm {

float auto_gain_compensation(std::uint8_t mode, float drive_gain, bool auto_gain) {
  if (!auto_gain) return 1.0f / std::sqrt(drive_gain);
  // Spread rather than RMS, so the offset of a biased curve does not count as loudness.
  auto spread = [&](float amplitude) {
    float sum = 0.0f, sum_sq = 0.0f;
    for (int i = 0; i < 64; ++i) {
      const float s = std::sin(static_cast<float>(i) * 0.015625f * 6.2831855f);
      const float y = saturation_curve(mode, s * amplitude * drive_gain);
      sum += y;
      sum_sq += y * y;
    }
    const float m = sum * 0.015625f;
    const float q = sum_sq * 0.015625f;
    return std::sqrt(nan_max(q - m * m, 1e-12f));
  };
  // The numerators are the RMS values of the undriven probes, 0.25 / sqrt 2 and 0.1 / sqrt 2.
  const float ratio_a = 0.17677669f / spread(0.25f);
  const float ratio_b = 0.07071068f / spread(0.1f);
  return nan_min(nan_max(std::sqrt(ratio_a * ratio_b), 0.05f), 4.0f);
}

}  // namespace hm
