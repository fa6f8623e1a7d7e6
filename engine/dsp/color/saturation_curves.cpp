#include "engine/dsp/color/saturation_curves.h"

#include "engine/util/numerics.h"

namespace hm {
namespace {

template <std::uint8_t M>
void curve_run(const float* in, float* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = saturation_curve(M, in[i]);
}

}  // namespace

void saturation_curve_block(std::uint8_t mode, const float* in, float* out, std::size_t n) {
  switch (mode) {
    case 0: return curve_run<0>(in, out, n);
    case 1: return curve_run<1>(in, out, n);
    case 2: return curve_run<2>(in, out, n);
    case 3: return curve_run<3>(in, out, n);
    case 4: return curve_run<4>(in, out, n);
    case 5: return curve_run<5>(in, out, n);
    case 6: return curve_run<6>(in, out, n);
    case 7: return curve_run<7>(in, out, n);
    default: return curve_run<8>(in, out, n);
  }
}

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
