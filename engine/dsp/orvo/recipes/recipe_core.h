#pragma once
// The routines every wavetable recipe shares: the hash noise that stands in for a random
// generator (so a table regenerated later is bit-identical), the partial adder that fixes the
// spectrum convention, the eight base waves and the one-cycle transform. All arithmetic is
// single precision; frames are 1024 complex bins, bin k being harmonic k of one cycle.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/dsp/fft/fft.h"
#include "engine/util/numerics.h"

namespace hm::recipes {

inline constexpr std::size_t kFrameBins = 1024;
inline constexpr std::size_t kCycleSamples = 16384;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.14159265f;

// The whole part of a recipe parameter used as a selector, count or seed: truncated toward
// zero, negative and NaN give 0, too large gives the target's maximum.
template <class U = std::uint64_t>
constexpr U whole(float p) {
  return saturating_cast<U>(p);
}
inline std::uint32_t seed_of(float p) { return whole<std::uint32_t>(p); }

// [any-thread, no alloc] integer hash noise in [0, 1), a multiple of 2^-24.
float hash01(std::uint32_t n);

// [any-thread, no alloc] bin k += (a sin p, -a cos p): the partial a sin(2 pi k t + p).
// Harmonics outside 1..bins.size() - 1 are skipped.
void add_partial(std::span<Complex> bins, std::uint64_t k, float a, float p = 0.0f);

// [any-thread, no alloc] adds base wave `id` (0 saw, 1 square, 2 triangle, 3 sine, 4 pulse 12 %,
// 5 bright saw, 6 soft saw, 7 scattered saw, above 7 saw) to bins 1..1023 below len.
void base_wave_spectrum(std::uint64_t id, std::span<Complex> bins, std::uint64_t len);

// [any-thread] overwrites bins 1..min(len, 1024) - 1 with the spectrum of one cycle of
// 16384 samples (a sin cycle at harmonic k gives (0, -1)); bin 0 is left alone. Allocates
// its transform buffers; the shared plan is made on first use.
void cycle_to_bins(std::span<const float> samples, std::span<Complex> bins, std::uint64_t len);

// Shared shapes of the recipes.
inline float lorentz_peak(float v, float centre, float width) {
  const float r = (v - centre) / width;
  return 1.0f / (1.0f + r * r);
}
// min(hi, max(lo, v)) where a NaN v gives lo (as std::fmax / std::fmin do).
inline float clamp_between(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }
// v taken modulo 4 into [0, 4) and folded by a triangle into [-1, 1].
inline float triangle_fold4(float v) {
  float w = std::fmod(v, 4.0f);
  if (w < 0.0f) w += 4.0f;
  return w < 2.0f ? w - 1.0f : 3.0f - w;
}

// Formants F1, F2, F3 in Hz of the vowels a, e, i, o, u.
inline constexpr float VOWEL_FORMANTS[5][3] = {
    {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};

// The process-wide plans of the recipes, made once on first use.
const FftPlan& recipe_forward_plan(std::size_t n);  // n = 16384 or 2048
const FftPlan& recipe_inverse_plan_2048();

// Sample n of one cycle: its position n / 16384 and its angle n * 2 pi * 2^-14.
inline float cycle_position(std::size_t n) { return static_cast<float>(n) / 16384.0f; }
inline float cycle_angle(std::size_t n) { return static_cast<float>(n) * kTwoPi * 0x1p-14f; }

}  // namespace hm::recipes
