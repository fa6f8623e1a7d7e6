#pragma once
// A sung vowel for the vocoder's tests: a glottal-like harmonic series on f0 shaped by three
// formant peaks, with an optional hiss burst in the middle standing for an "s"; and the tone
// measure of the colour tests.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/dsp/color/color_signals.h"

namespace hm::test {

inline std::vector<float> sung_vowel(double f0, double seconds, float rate = 48000.0f, double level = 0.3,
                                     bool hiss = false) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> out(n);
  const double formants[3][2] = {{700, 1.0}, {1200, 0.6}, {2600, 0.25}};  // an open "ah"
  std::vector<double> amp;
  for (int k = 1; k * f0 < 0.45 * rate && k <= 60; ++k) {
    double a = 0.1 / k;
    for (const auto& f : formants) {
      const double d = (k * f0 - f[0]) / (0.12 * f[0]);
      a += f[1] / k * std::exp(-d * d) * 4.0;
    }
    amp.push_back(a);
  }
  double norm = 0;
  for (double a : amp) norm += a;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    for (std::size_t k = 0; k < amp.size(); ++k) v += amp[k] * std::sin(2 * std::numbers::pi * f0 * (k + 1) * t);
    v = v / norm * level * 2.0;
    if (hiss && t > seconds * 0.4 && t < seconds * 0.6) {
      seed = seed * 1664525u + 1013904223u;
      v = v * 0.1 + level * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

using testing::tone_amplitude;

}  // namespace hm::test
