#pragma once
// The numeric rules every module shares: rounding, NaN-ignoring min/max,
// saturating float-to-integer conversion and denormal flushing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace hm {

// Rounded to the nearest whole number, halves away from zero.
inline double round_half_away(double v) { return std::round(v); }
inline float round_half_away(float v) { return std::round(v); }

// A NaN operand yields the other (as std::fmax / std::fmin), written as comparisons so that
// per-sample loops inline them: the C library's versions are calls on x86-64.
inline double nan_max(double a, double b) { return (a > b || b != b) ? a : b; }
inline double nan_min(double a, double b) { return (a < b || b != b) ? a : b; }
inline float nan_max(float a, float b) { return (a > b || b != b) ? a : b; }
inline float nan_min(float a, float b) { return (a < b || b != b) ? a : b; }

// The largest (kLargest) or smallest of `start` and the n values at v, a NaN value never
// taken; eight lanes side by side so the loop vectorises (between +0 and -0 either may be kept).
template <bool kLargest>
float nan_extreme_of(const float* v, std::size_t n, float start) {
  auto wins = [](float x, float held) { return kLargest ? x > held : x < held; };
  float lane[8];
  for (float& l : lane) l = start;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8)
    for (std::size_t l = 0; l < 8; ++l) lane[l] = wins(v[k + l], lane[l]) ? v[k + l] : lane[l];
  for (; k < n; ++k) lane[0] = wins(v[k], lane[0]) ? v[k] : lane[0];
  for (float l : lane) start = wins(l, start) ? l : start;
  return start;
}
inline float nan_max_of(const float* v, std::size_t n, float start) { return nan_extreme_of<true>(v, n, start); }
inline float nan_min_of(const float* v, std::size_t n, float start) { return nan_extreme_of<false>(v, n, start); }

// min(hi, max(lo, v)) in that order; NaN stays NaN as in a plain comparison chain.
template <class T>
constexpr T clamp_to(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Float to integer, truncating toward zero; NaN gives 0, out-of-range values saturate.
template <class I, class F>
constexpr I saturating_cast(F v) {
  static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
  if (v != v) return I{0};
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// A 64-bit value as the nearest 32-bit one, a value beyond the 32-bit range as its largest finite
// value, so a number read from a document writes back as a number.
constexpr float saturating_f32(double v) {
  constexpr double hi = std::numeric_limits<float>::max();
  if (v > hi) return std::numeric_limits<float>::max();
  if (v < -hi) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

// Rounded half away from zero, then saturated into I.
template <class I, class F>
constexpr I round_to(F v) {
  return saturating_cast<I>(std::round(v));
}

// Floor as a signed integer: NaN gives 0, values beyond the range saturate. Every fractional
// read position goes through this (a plain cast of NaN is undefined).
template <class I, class F>
constexpr I floor_to(F v) {
  return saturating_cast<I>(std::floor(v));
}

// Unsigned subtraction that stops at zero instead of wrapping.
template <class U>
constexpr U saturating_sub(U a, U b) {
  static_assert(std::is_unsigned_v<U>);
  return a > b ? U(a - b) : U{0};
}

// The tempo a device runs on: a non-finite or non-positive host tempo counts as 120 BPM
// (devices driven outside the shell can pass 0 or NaN).
inline double usable_tempo(double bpm) { return (std::isfinite(bpm) && bpm > 0.0) ? bpm : 120.0; }

// The tempos a host may set, as hosts offer them. One outside (NaN, infinite, negative, absurdly
// fast) is no tempo at all: the one held before stays, so a tempo-synced device keeps playing.
inline constexpr double kSlowestTempo = 1.0;
inline constexpr double kFastestTempo = 999.0;
inline double playable_tempo(double bpm, double held) {
  return bpm >= kSlowestTempo && bpm <= kFastestTempo ? bpm : held;
}

// Recursive filter and envelope states decay toward zero forever in silence; values this small
// are inaudible, and flushing them keeps subnormal arithmetic off the per-sample path.
inline double flush_tiny(double v) { return std::fabs(v) < 1e-30 ? 0.0 : v; }
inline float flush_tiny(float v) { return std::fabs(v) < 1e-30f ? 0.0f : v; }

inline float flush_denormal(float v) {
  return std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v;
}
inline double flush_denormal(double v) {
  return std::fpclassify(v) == FP_SUBNORMAL ? 0.0 : v;
}

inline double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }
inline float db_to_gain(float db) { return std::pow(10.0f, db / 20.0f); }

// A linear amplitude in dB, floored first (a NaN amplitude stays NaN, as in a plain comparison).
inline float amplitude_to_db(float amplitude, float floor) {
  return 20.0f * std::log10(amplitude < floor ? floor : amplitude);
}

}  // namespace hm
