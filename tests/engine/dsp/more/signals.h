/*
 * Builds repeatable test signals, runs a stereo pair through a device block by block and measures
 * levels. The helpers return new buffers, so a test can still compare against its input.
 */
#pragma once
// Test signals for the stereo effects and a block-wise runner over given buffers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/dsp/device_harness.h"

namespace hm::testing {

inline std::vector<float> sine(std::size_t n, float freq, float rate, float amp = 1.0f) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate));
  return out;
}

inline std::vector<float> noise(std::size_t n, float amp, std::uint32_t seed = 7) {
  std::vector<float> out(n);
  for (float& v : out) {
    // The top 24 bits of each step fit a float exactly and map to -amp up to just below amp: 0
    // gives -amp, 8388608 gives 0.
    seed = seed * 1664525u + 1013904223u;
    v = amp * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return out;
}

inline std::vector<float> scaled(std::vector<float> v, float k) {
  for (float& x : v) x *= k;
  return v;
}

// The pair through the device in blocks of `block`, in place.
inline Stereo process_blocks(Device& d, Stereo s, std::size_t block = 256) {
  // The right channel must be at least as long as the left, and block above 0. A 300-sample pair
  // runs as 256 and then 44.
  for (std::size_t done = 0; done < s.left.size(); done += block) {
    const std::size_t n = std::min(block, s.left.size() - done);
    d.process(std::span<float>(s.left).subspan(done, n), std::span<float>(s.right).subspan(done, n), {});
  }
  return s;
}

inline float rms(const std::vector<float>& v, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < v.size(); ++i) sum += double(v[i]) * v[i];
  // An empty range gives 0 instead of dividing by zero; from must not exceed the size.
  return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, v.size() - from))));
}

}  // namespace hm::testing
