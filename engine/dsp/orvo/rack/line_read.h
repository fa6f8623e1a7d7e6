#pragma once
// Reading the rack's power-of-two delay lines between samples.
#include <cstddef>
#include <vector>

namespace hm {

// [audio-thread, no alloc] the line read `delay` samples behind write index w, linearly
// interpolated. The position is worked in double: lines run to half a million samples, where a
// float keeps only a sixteenth of a sample.
inline float read_line(const float* line, std::size_t mask, std::size_t w, float delay) {
  const double p = static_cast<double>(mask + 1 + w) - static_cast<double>(delay);
  const auto k = static_cast<std::size_t>(p);
  const float a = line[k & mask];
  const float b = line[(k + 1) & mask];
  return a + (b - a) * static_cast<float>(p - static_cast<double>(k));
}

inline float read_line(const std::vector<float>& line, std::size_t w, float delay) {
  return read_line(line.data(), line.size() - 1, w, delay);
}

}  // namespace hm
