#pragma once
// Measuring tones in the colour devices' output.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace hm::testing {

// Amplitude of the `freq` component of v[from..] (a whole number of cycles keeps it exact).
inline double tone_amplitude(const std::vector<float>& v, double freq, double rate, std::size_t from = 0) {
  double re = 0, im = 0;
  for (std::size_t i = from; i < v.size(); ++i) {
    const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
    re += v[i] * std::cos(ph);
    im += v[i] * std::sin(ph);
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(v.size() - from);
}

inline double mean(const std::vector<float>& v, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < v.size(); ++i) sum += v[i];
  return sum / static_cast<double>(v.size() - from);
}

}  // namespace hm::testing
