#include "engine/dsp/orvo/voice/mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

void OrvoMixBuses::clear(std::size_t n) {
  // One sweep over the whole bus memory costs less than six short ones.
  if (n >= kOrvoMaxBlock) {
    std::memset(lane, 0, sizeof lane);
    return;
  }
  // Six short stretches (16 samples at the usual rates), cleared in whole groups of 16 with
  // stores in line: cheaper than six calls into the library. A group may run past n, within the
  // lane, where nothing of this block is read.
  for (auto& bus : lane)
    for (auto& ch : bus)
      for (std::size_t k = 0; k < n; k += 16) std::memset(ch + k, 0, 16 * sizeof(float));
}

HM_VECTOR_CLONES void orvo_route_add(OrvoMixBuses& buses, std::uint64_t route, const float* left, const float* right,
                    std::size_t n, std::array<float, 2> g0, std::array<float, 2> g) {
  const std::size_t target = orvo_route_bus(route);
  const bool both = target == kOrvoBothBuses;
  const std::size_t bus = both ? 0 : target;
  const auto count = static_cast<std::int32_t>(std::min(n, kOrvoMaxBlock));
  const float inv = 1.0f / static_cast<float>(n);
  const float* src[2] = {left, right};
  for (std::size_t c = 0; c < 2; ++c) {
    const float from = g0[c];
    const float step = (g[c] - g0[c]) * inv;
    const float* __restrict x = src[c];
    float* __restrict d = buses.lane[bus][c];
    if (!both) {
      // One bus: ramp, scale and add in a single pass. A gain that holds is the ramp's own value
      // at every sample, from plus a zero step.
      if (step == 0.0f) {
        const float gain = from + 0.0f;
        for (std::int32_t k = 0; k < count; ++k) d[k] += x[k] * gain;
      } else {
        for (std::int32_t k = 0; k < count; ++k) d[k] += x[k] * (from + static_cast<float>(k + 1) * step);
      }
      continue;
    }
    float v[kOrvoMaxBlock];
    for (std::int32_t k = 0; k < count; ++k) v[k] = x[k] * (from + static_cast<float>(k + 1) * step);
    float* __restrict d2 = buses.lane[1][c];
    for (std::int32_t k = 0; k < count; ++k) {
      d[k] += v[k];
      d2[k] += v[k];
    }
  }
}

std::array<float, 2> orvo_pan_gains(float level, float pan) {
  const float t = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> * 0.25f;
  const float g = std::numbers::sqrt2_v<float> * level;
  return {std::cos(t) * g, std::sin(t) * g};
}

std::size_t orvo_mip_level(float q) {
  const float l = std::ceil(2.0f * std::log2(std::max(q, 1e-9f) * 2046.0f));
  return static_cast<std::size_t>(std::clamp(l, 0.0f, 20.0f));
}

std::uint32_t orvo_phase_increment(double hz, double sample_rate) {
  return saturating_cast<std::uint32_t>(std::min(hz / sample_rate, 0.49) * 0x1p32);
}

std::uint32_t orvo_read_ramped(const float* frame, std::uint32_t phase, std::uint32_t start,
                               std::uint32_t target, std::size_t n, float* out) {
  const std::int64_t step =
      (static_cast<std::int64_t>(target) - static_cast<std::int64_t>(start)) / static_cast<std::int64_t>(n);
  for (std::size_t k = 0; k < n; ++k) {
    out[k] = orvo_read(frame, phase);
    phase += static_cast<std::uint32_t>(static_cast<std::int64_t>(start) + static_cast<std::int64_t>(k + 1) * step);
  }
  return phase;
}

}  // namespace hm
