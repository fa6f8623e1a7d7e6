#include "panels/fx/color/distortion_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/dsp/color/saturation_curves.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// v (v^2 + 27) / (9 v^2 + 27): a soft clip that reaches +-1 at v = +-3.
float rational_clip(float v) {
  const float v2 = v * v;
  return v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
}

}  // namespace

float distortion_curve_preview(unsigned type, float x, float drive_db) {
  const float g = db_to_gain(drive_db);
  const float e = 1.0f / std::sqrt(g);
  const float gx = g * x;
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
      return e * saturation_curve(static_cast<std::uint8_t>(type), gx);
    case 4: {  // fold: a triangle through the origin that folds back at +-1
      float u = std::fmod(gx + 1.0f, 4.0f);
      if (u < 0.0f) u += 4.0f;
      return std::max(e, 0.35f) * (u < 2.0f ? u - 1.0f : 3.0f - u);
    }
    case 5: {  // bit crush: 12 bits at 0 dB down to 2.5 bits at 36 dB; the input is not driven
      const float m = std::exp2(drive_db / -36.0f * 9.5f + 12.0f);
      return round_half_away(x * m) / m;
    }
    case 6:
      if (gx > 0.0f) return e * (1.0f - std::exp(-1.6f * gx));
      return e * 1.2f * rational_clip(clamp_to(0.5f * gx, -3.0f, 3.0f));
    case 7:
      return std::max(e, 0.35f) * std::sin(gx * 3.1415927f * 0.5f);
    case 8:
      return x;
    default:
      // 0.46581197 is the rational at v = 0.5, so the biased curve still passes through 0.
      return e * 1.2f * (rational_clip(clamp_to(gx + 0.5f, -3.0f, 3.0f)) - 0.46581197f);
  }
}

}  // namespace hm
