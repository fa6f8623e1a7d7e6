/*
 * Supplies the hash noise, partial adder, base waves and one-cycle transform that the recipe kinds
 * are built from. Most base waves go through add_partial, and cycle_to_bins scales drawn cycles to
 * the same amplitudes, so both routes give comparable spectra. The FFT plans are function-local
 * statics that callers share.
 */
#include "engine/dsp/orvo/recipes/recipe_core.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace hm::recipes {

float hash01(std::uint32_t n) {
  std::uint32_t a = n * 0x9E3779B9u;
  a ^= 0x85EBCA6Bu;
  a ^= a >> 15;
  a *= 0x2C1B3C6Du;
  a ^= a >> 12;
  a *= 0x297A2D39u;
  a ^= a >> 15;
  // Keeping 24 bits lets the float hold the value exactly, so the largest result is 1 - 2^-24 and
  // never rounds up to 1.
  return static_cast<float>(a >> 8) * 0x1p-24f;
}

void add_partial(std::span<Complex> bins, std::uint64_t k, float a, float p) {
  if (k < 1 || k >= bins.size()) return;
  bins[k] += Complex(a * std::sin(p), -a * std::cos(p));
}

void base_wave_spectrum(std::uint64_t id, std::span<Complex> bins, std::uint64_t len) {
  const std::uint64_t end = std::min<std::uint64_t>({len, bins.size(), kFrameBins});
  if (id == 3) {
    if (end >= 2) bins[1] += Complex(0.0f, -1.0f);
    return;
  }
  for (std::uint64_t k = 1; k < end; ++k) {
    const float kf = static_cast<float>(k);
    switch (id) {
      case 1:
        if (k % 2 == 1) add_partial(bins, k, 1.0f / kf);
        break;
      case 2:
        if (k % 2 == 1) add_partial(bins, k, (k % 4 == 1 ? 1.0f : -1.0f) / (kf * kf));
        break;
      case 4: {
        // The phase below turns the sine into cos(2 pi k (t - 0.06)), which centres a pulse of
        // width 0.12 on t = 0.06, so it starts at t = 0.
        const float c = 0.12f * kPi * kf;
        add_partial(bins, k, 2.0f * std::sin(c) / kf, kPi / 2.0f - c);
        break;
      }
      case 5: add_partial(bins, k, 1.0f / std::pow(kf, 0.7f)); break;
      case 6: add_partial(bins, k, 1.0f / std::pow(kf, 1.6f)); break;
      case 7:
        add_partial(bins, k, 1.0f / kf, kTwoPi * hash01(31u * static_cast<std::uint32_t>(k) + 7u));
        break;
      default: add_partial(bins, k, 1.0f / kf); break;
    }
  }
}

const FftPlan& recipe_forward_plan(std::size_t n) {
  // Tables are built while the host waits: planning once keeps every later frame cheap.
  static const auto big = FftPlan::complex(kCycleSamples, FftDirection::forward);
  // Both sizes are planned on the first call, whichever one was asked for.
  static const auto small = FftPlan::complex(2048, FftDirection::forward);
  assert(n == kCycleSamples || n == 2048);
  return n == kCycleSamples ? *big : *small;
}

const FftPlan& recipe_inverse_plan_2048() {
  static const auto plan = FftPlan::complex(2048, FftDirection::inverse);
  return *plan;
}

void cycle_to_bins(std::span<const float> samples, std::span<Complex> bins, std::uint64_t len) {
  assert(samples.size() >= kCycleSamples);
  FftBuffer<Complex> in(kCycleSamples), out(kCycleSamples);
  for (std::size_t n = 0; n < kCycleSamples; ++n) in[n] = Complex(samples[n], 0.0f);
  recipe_forward_plan(kCycleSamples).execute(in, out);
  const std::uint64_t end = std::min<std::uint64_t>({len, kFrameBins, bins.size()});
  // A unit sine leaves the transform with magnitude 16384 / 2 = 8192, and 2^-13 brings it back to
  // 1.
  for (std::uint64_t k = 1; k < end; ++k) bins[k] = out[k] * 0x1p-13f;
}

}  // namespace hm::recipes
