#pragma once
// Small helpers for the recipe tests: a zeroed frame, a kind run into it, and bin reads.
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/dsp/orvo/recipes/recipe_core.h"
#include "engine/dsp/orvo/recipes/recipe_driver.h"

namespace hm::recipes::testing {

using Frame = std::vector<Complex>;

inline Frame zero_frame() { return Frame(kFrameBins); }

inline Frame run_kind(std::string_view kind, std::array<float, 6> p, float x) {
  Frame f = zero_frame();
  run_param_recipe(kind, p, x, f);
  return f;
}

inline Frame factory_frame(std::size_t index, float x) {
  Frame f = zero_frame();
  factory_frame_spectrum(index, x, f);
  return f;
}

inline float mag(const Frame& f, std::size_t k) { return std::abs(f[k]); }

// The strongest magnitude among bins 1..1023.
inline float peak(const Frame& f) {
  float m = 0.0f;
  for (std::size_t k = 1; k < f.size(); ++k) m = std::max(m, std::abs(f[k]));
  return m;
}

// Harmonics whose magnitude is above `floor` times the peak.
inline std::vector<std::size_t> present(const Frame& f, float floor = 1e-4f) {
  const float limit = peak(f) * floor;
  std::vector<std::size_t> out;
  for (std::size_t k = 1; k < f.size(); ++k)
    if (std::abs(f[k]) > limit) out.push_back(k);
  return out;
}

}  // namespace hm::recipes::testing
