#pragma once
// The fractional read every delay-line unit of the rack shares.
#include <cstddef>
#include <vector>

#include "engine/util/numerics.h"

namespace hm {

// [audio-thread, no alloc] the line read d samples behind write index w, linearly
// interpolated; the line's length is a power of two and mask = length - 1.
inline float read_line(const std::vector<float>& line, std::size_t mask, std::size_t w, float d) {
  const float p = static_cast<float>(line.size() + w) - d;
  const std::size_t k = saturating_cast<std::size_t>(p);
  const float a = line[k & mask];
  return a + (line[(k + 1) & mask] - a) * (p - static_cast<float>(k));
}

// [audio-thread, no alloc] the same read for lines of seconds: the position is worked in
// double, since at half a million samples a float keeps only a sixteenth of a sample.
inline float read_long_line(const float* line, std::size_t mask, std::size_t w, float d) {
  const double p = static_cast<double>(mask + 1 + w) - static_cast<double>(d);
  const std::size_t k = saturating_cast<std::size_t>(p);
  const float a = line[k & mask];
  return a + (line[(k + 1) & mask] - a) * static_cast<float>(p - static_cast<double>(k));
}

}  // namespace hm
