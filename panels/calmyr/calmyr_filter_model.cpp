/*
 * Computes the ladder filter's magnitude response and caches it as points in hertz and decibels,
 * rebuilding them when a key made from coarsened inputs changes.
 */
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "engine/util/numerics.h"
#include "panels/calmyr/calmyr_sections.h"

namespace hm {

namespace {

// The graph is drawn from one model rate whatever the host runs at, so it reads the same
// everywhere.
constexpr double kModelRate = 192000.0;

// Hides tiny changes from the key so that a settling cutoff stops causing rebuilds: near 1000 Hz,
// values within the same 1/64 Hz step look equal.
std::uint32_t dropped_low_bits(float v) { return std::bit_cast<std::uint32_t>(v) >> 8; }

std::uint32_t whole_points(float v) { return saturating_cast<std::uint32_t>(nan_max(v, 0.0f)); }

}  // namespace

double ladder_response_db(double hz, double cutoff, double k, bool bass_comp, std::uint32_t slope) {
  // Pre-warps the cutoff for the bilinear stage h1; the 0.49 limit keeps tan away from its pole at
  // half the model rate.
  const double g = std::tan(std::numbers::pi * clamp_to(cutoff / kModelRate, 0.000001, 0.49));
  const double w = 2.0 * std::numbers::pi * std::fmin(hz / kModelRate, 0.4999);
  const std::complex<double> z = std::polar(1.0, -w);
  const std::complex<double> h1 = g * (1.0 + z) / ((1.0 + g) - (1.0 - g) * z);
  // Slope 0 to 3 takes the output after one to four stages, while the feedback below still runs
  // round four.
  const int poles = static_cast<int>(std::min<std::uint32_t>(slope, 3)) + 1;
  const std::complex<double> h = std::pow(h1, poles);
  // Feedback lowers the bass by 1 + k, which is 14.8 dB at k = 4.5; bass_comp multiplies it back.
  const double magnitude = (1.0 + (bass_comp ? k : 0.0)) * std::abs(h) / std::abs(1.0 + k * std::pow(h1, 4));
  return 20.0 * std::log10(std::fmax(magnitude, 0.000001));
}

FilterCurveKey filter_curve_key(float cutoff, float resonance, std::uint32_t slope, float bass_comp, float width,
                                float height) {
  return {dropped_low_bits(cutoff), dropped_low_bits(resonance), slope, bass_comp, whole_points(width),
          whole_points(height)};
}

bool refresh_filter_curve(FilterGraphCache& cache, const FilterCurveKey& key, float cutoff, float resonance,
                          std::uint32_t slope, float bass_comp) {
  if (cache.points && cache.key == key) return false;
  const double k = 4.5 * clamp_to(static_cast<double>(nan_max(resonance, 0.0f)), 0.0, 1.0);
  auto& points = cache.points.emplace();
  for (std::size_t i = 0; i < kFilterCurvePoints; ++i) {
    // Even steps on the logarithmic axis: index 0 is 20 Hz, 80 is 632 Hz and 160 is 20 kHz.
    const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / 160.0);
    points[i] = {static_cast<float>(f),
                 static_cast<float>(ladder_response_db(f, cutoff, k, bass_comp > 0.5f, slope))};
  }
  cache.key = key;
  return true;
}

}  // namespace hm
