#pragma once
// White noise in -1..1 from a fixed linear congruential sequence: the same input on every run,
// so benchmark figures compare.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hm {

inline std::vector<float> bench_noise(std::size_t frames, std::uint32_t seed = 1) {
  std::vector<float> noise(frames);
  for (auto& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
  }
  return noise;
}

}  // namespace hm
