#pragma once
// Clicks, bursts and a block-wise runner with a transport for the delay tests.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/dsp/device_harness.h"

namespace hm::testing {

// A unit click at frame `at` on the chosen sides.
inline Stereo click(std::size_t n, std::size_t at = 0, float left = 1.0f, float right = 1.0f) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  s.left[at] = left;
  s.right[at] = right;
  return s;
}

// An even number of Hann-windowed cosine cycles on both sides, peaking once in the middle:
// short, but narrow enough in frequency that the loop's 20 Hz .. 20 kHz filters leave its
// level alone.
inline Stereo burst(std::size_t n, float freq, float rate, int cycles = 4) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  const auto len = static_cast<std::size_t>(static_cast<float>(cycles) * rate / freq);
  for (std::size_t i = 0; i < std::min(len, n); ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(len);
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x);
    s.left[i] = s.right[i] = static_cast<float>(window * std::cos(2.0 * std::numbers::pi * cycles * x));
  }
  return s;
}

// The pair through the device in blocks of `block`, in place, with the given transport.
inline Stereo render(Device& d, Stereo s, ProcessContext ctx = {}, std::size_t block = 256) {
  for (std::size_t done = 0; done < s.left.size(); done += block) {
    const std::size_t n = std::min(block, s.left.size() - done);
    d.process(std::span<float>(s.left).subspan(done, n), std::span<float>(s.right).subspan(done, n), ctx);
  }
  return s;
}

struct Peak {
  std::size_t at = 0;
  float value = 0.0f;  // magnitude
};

// The largest magnitude within [from, to).
inline Peak peak_in(const std::vector<float>& v, std::size_t from, std::size_t to) {
  Peak p{from, 0.0f};
  for (std::size_t i = from; i < std::min(to, v.size()); ++i)
    if (std::abs(v[i]) > p.value) p = {i, std::abs(v[i])};
  return p;
}

inline ProcessContext at_tempo(double bpm) {
  ProcessContext ctx;
  ctx.tempo = bpm;
  ctx.playing = true;
  return ctx;
}

}  // namespace hm::testing
