#pragma once
// Small pieces the built-in dynamics devices share.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>

#include "engine/device/events.h"
#include "engine/device/params.h"
#include "engine/util/decibels.h"
#include "engine/util/numerics.h"

namespace hm {

// [any-thread, no alloc] exp(-1 / (t x rate)) for a time in ms floored at 0.01 ms: the share of
// its distance a one-pole follower keeps per sample.
inline float dynamics_time_coef(float time_ms, float sample_rate) {
  const float t = nan_max(time_ms, 0.01f) * 0.001f;
  return std::exp(-1.0f / (t * sample_rate));
}

// [any-thread, no alloc] cond ? a : b as a bit blend. Per-sample choices that follow the audio
// (attack or release) would be mispredicted often as branches, and a serial envelope loop
// cannot hide that.
inline float blend(bool cond, float a, float b) {
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(cond);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) | (std::bit_cast<std::uint32_t>(b) & ~mask));
}

// [any-thread, no alloc] the stereo-linked peak: the larger magnitude, a NaN side yielding the other.
inline float linked_peak(float a, float b) { return nan_max(std::fabs(a), std::fabs(b)); }

// [any-thread, no alloc] the host's sidechain pair when present and at least `frames` long.
inline const Sidechain* usable_sidechain(const ProcessContext& ctx, std::size_t frames) {
  if (!ctx.sidechain) return nullptr;
  const Sidechain& sc = *ctx.sidechain;
  return sc.left.size() >= frames && sc.right.size() >= frames ? &sc : nullptr;
}

// [any-thread, no alloc] a parameter narrowed to f32, or the device's own default when missing.
inline float param_f32(const ParamMap& map, std::string_view name, float fallback) {
  return static_cast<float>(param_or(map, name, fallback));
}

// [any-thread, no alloc] 20 log10 of a linear level floored at 1e-9 (so silence reads exactly
// -180 dB); the single-precision conversion, since every sample needs one.
inline float level_db(float v) { return v > 0.000000001f ? amplitude_db_approx(v) : -180.0f; }

}  // namespace hm
