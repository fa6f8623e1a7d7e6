#pragma once
// Spectrum checks for rendered Orvo sound: how much of a steady tone's power lies away from its
// harmonics (aliasing, interpolation images), and the power in frequency bands.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "engine/dsp/fft/fft.h"

namespace hm::testing {

// Power spectrum (bins 0..n/2) of the first n samples (a power of two) under a four-term
// Blackman-Harris window, whose side lobes (-92 dB) keep a strong partial's leakage out of the
// measure.
inline std::vector<double> power_spectrum(std::span<const float> x, std::size_t n) {
  FftBuffer<Complex> in(n), out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
    in[i] = Complex(static_cast<float>(x[i] * w), 0.0f);
  }
  FftPlan::complex(n, FftDirection::forward)->execute(in, out);
  std::vector<double> p(n / 2 + 1);
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = std::norm(std::complex<double>(out[k]));
  return p;
}

// Power outside +/- 6 bins of every harmonic of f below Nyquist, relative to the total, in dB.
inline double off_harmonic_db(std::span<const float> x, double f, double rate, std::size_t n = 16384) {
  const auto p = power_spectrum(x, n);
  std::vector<bool> near(p.size(), false);
  for (double h = f; h < rate * 0.5; h += f) {
    const auto centre = static_cast<long>(std::lround(h / rate * static_cast<double>(n)));
    for (long k = centre - 6; k <= centre + 6; ++k)
      if (k >= 0 && k < static_cast<long>(p.size())) near[static_cast<std::size_t>(k)] = true;
  }
  double total = 0.0, off = 0.0;
  for (std::size_t k = 1; k < p.size(); ++k) {
    total += p[k];
    if (!near[k]) off += p[k];
  }
  return 10.0 * std::log10(std::max(off, 1e-30) / std::max(total, 1e-30));
}

// Power of the bins between lo and hi Hz, averaged over every whole window of n samples.
inline double band_power(std::span<const float> x, double lo, double hi, double rate, std::size_t n = 16384) {
  double sum = 0.0;
  std::size_t windows = 0;
  for (std::size_t at = 0; at + n <= x.size(); at += n, ++windows) {
    const auto p = power_spectrum(x.subspan(at), n);
    for (std::size_t k = 1; k < p.size(); ++k) {
      const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
      if (hz >= lo && hz < hi) sum += p[k];
    }
  }
  return windows ? sum / static_cast<double>(windows) : 0.0;
}

}  // namespace hm::testing
