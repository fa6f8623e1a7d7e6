/*
 * Draws one cycle of samples per kind and turns it into harmonics through cycle_to_bins, which
 * overwrites bins from 1 up. Most kinds hand draw_cycle a lambda that depends only on the sample
 * index, with parameters and x resolved beforehand. fm fills its own buffer because its feedback
 * needs the two previous outputs, and chip lets chip_cycle write the samples. A constant offset in
 * a cycle leaves no trace, since bin 0 is not written.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/dsp/orvo/recipes/kinds.h"
#include "engine/dsp/orvo/recipes/recipe_core.h"

namespace hm::recipes {
namespace {

// Draws one cycle with `sample(n)` and hands it to the transform.
template <class Sample>
void draw_cycle(std::span<Complex> bins, Sample sample) {
  std::vector<float> cycle(kCycleSamples);
  for (std::size_t n = 0; n < kCycleSamples; ++n) cycle[n] = sample(n);
  cycle_to_bins(cycle, bins, kFrameBins);
}

// Lands in [0, 1) only for v >= 0; -0.25 stays -0.25.
float frac_of(float v) { return v - std::trunc(v); }

}  // namespace

void fm(const RecipeParams& p, float x, std::span<Complex> bins) {
  const float c = p[0], m = p[1], m2 = p[3];
  const float feedback = p[5] * x;
  const bool outer_sweeps = p[2] >= 0.0f;
  // The sign of p2 picks the index that x sweeps: p2 = 3 sweeps the outer one from 0 to 3 with p4
  // fixed, while p2 = -3 holds it at 3 and sweeps the inner one up to p4.
  const float index = outer_sweeps ? p[2] * x : -p[2];
  const float index2 = outer_sweeps ? p[4] : p[4] * x;
  // The modulators do not depend on the feedback memory, so the warm-up passes reuse them and
  // only the carrier's sine runs three times.
  std::vector<float> phase(kCycleSamples), cycle(kCycleSamples);
  for (std::size_t n = 0; n < kCycleSamples; ++n) {
    const float th = cycle_angle(n);
    const float inner = m2 > 0.0f ? m * th + index2 * std::sin(m2 * th) : m * th;
    phase[n] = c * th + index * std::sin(inner);
  }
  // y1 and y2 carry over between passes, so the feedback settles towards a repeating cycle; each
  // pass overwrites the last, and only the third is transformed.
  const int passes = feedback > 0.0f ? 3 : 1;
  float y1 = 0.0f, y2 = 0.0f;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t n = 0; n < kCycleSamples; ++n) {
      const float y = std::sin(phase[n] + 0.5f * feedback * (y1 + y2));
      y2 = y1;
      y1 = y;
      cycle[n] = y;
    }
  }
  cycle_to_bins(cycle, bins, kFrameBins);
}

void sync(const RecipeParams& p, float x, std::span<Complex> bins) {
  const float r0 = std::fmax(1.0f, p[1]);
  const float ratio = r0 + x * (std::fmax(1.0f, p[2]) - r0);
  const float window = clamp_between(p[3], 0.0f, 1.0f);
  const std::uint64_t shape = whole(p[0]);
  draw_cycle(bins, [&](std::size_t n) {
    const float d = cycle_position(n);
    // The slave runs ratio times per cycle and restarts with it: a ratio of 2.5 cuts the third run
    // halfway.
    const float s = frac_of(ratio * d);
    float slave = 0.0f;
    switch (shape) {
      case 1: slave = s < 0.5f ? 1.0f : -1.0f; break;
      case 2: slave = std::sin(kTwoPi * s); break;
      case 3: slave = 1.0f - 4.0f * std::fabs(s - 0.5f); break;
      default: slave = 1.0f - 2.0f * s; break;
    }
    // Ramps the last 1/24 of the cycle to zero, which softens the jump at the restart. window then
    // blends from this fade to a full Hann shape.
    const float fade = std::min(1.0f, 24.0f * (1.0f - d));
    const float hann = 0.5f - 0.5f * std::cos(kTwoPi * d);
    return (fade + window * (hann - fade)) * slave;
  });
}

void pd(const RecipeParams& p, float x, std::span<Complex> bins) {
  const float a = clamp_between(p[1], 0.0f, 1.0f) * x;
  const std::uint64_t variant = whole(p[0]);
  const float ring = std::fmax(p[2], 1.0f);
  draw_cycle(bins, [&](std::size_t n) {
    const float d = cycle_position(n);
    if (variant == 1) {
      // The power term reaches 0 at the end of the cycle, so a fractional multiple of g causes no
      // jump at the wrap.
      const float g = kTwoPi * d;
      return (1.0f - a) * 0.3f * std::sin(g) + std::pow(1.0f - d, 2.0f * a + 1.0f) * std::sin((1.0f + a * ring) * g);
    }
    if (variant == 2) {
      // Each half of the cosine is bent separately around a knee that moves from 0.5 to 0.04.
      const float k = 0.5f - 0.46f * a;
      const float u = 2.0f * d;
      const float f = u - std::trunc(u);
      const float l = f < k ? 0.5f * f / k : 0.5f * (f - k) / (1.0f - k) + 0.5f;
      return std::cos(kPi * (std::floor(u) + l));
    }
    // The knee moves from 0.5 to 0.02 and never reaches 0, so the divisions hold. The first half
    // of the cosine is squeezed into the first k of the cycle; at a = 0, phi equals d and the wave
    // is plain.
    const float k = 0.5f - 0.48f * a;
    const float phi = d < k ? 0.5f * d / k : 0.5f * (d - k) / (1.0f - k) + 0.5f;
    return -std::cos(kTwoPi * phi);
  });
}

void fold(const RecipeParams& p, float x, std::span<Complex> bins) {
  const float drive = std::fmax(0.05f, p[1] + x * (p[2] - p[1]));
  const float bias = p[3] * x;
  const std::uint64_t source = whole(p[0]);
  const std::uint64_t folder = whole(p[4]);
  draw_cycle(bins, [&](std::size_t n) {
    const float d = cycle_position(n);
    const float src = source == 1 ? 1.0f - 4.0f * std::fabs(d - 0.5f)
                      : source == 2 ? 1.0f - 2.0f * d
                                    : std::sin(kTwoPi * d);
    const float v = src * drive + bias;
    switch (folder) {
      case 1: return std::sin(kPi * v / 2.0f);
      case 2: return std::tanh(v);
      case 3: {
        // Wraps instead of reflecting: v = 1.5 gives 1.25, then w = 0.25 and an output of -0.5.
        // fmod keeps the sign of its input, hence the correction for negative values.
        float w = std::fmod(0.5f * v + 0.5f, 1.0f);
        if (w < 0.0f) w += 1.0f;
        return 2.0f * w - 1.0f;
      }
      default: return triangle_fold4(v + 1.0f);
    }
  });
}

void crush(const RecipeParams& p, float x, std::span<Complex> bins) {
  const float bits = clamp_between(p[1] + x * (p[2] - p[1]), 1.0f, 12.0f);
  const float steps = std::fmax(2.0f, p[3] + x * (p[4] - p[3]));
  // Levels lie 1 / q apart: 3 bits give q = 4 and steps of 0.25.
  const float q = std::exp2(bits) / 2.0f;
  const std::uint64_t wave = whole(p[0]);
  draw_cycle(bins, [&](std::size_t n) {
    // Holds the wave at the middle of each step: 4 steps read it at 0.125, 0.375, 0.625 and 0.875.
    const float g = (std::floor(cycle_position(n) * steps) + 0.5f) / steps;
    const float v = wave == 0   ? 1.0f - 2.0f * g
                    : wave == 1 ? (g < 0.5f ? 1.0f : -1.0f)
                    : wave == 2 ? 1.0f - 4.0f * std::fabs(g - 0.5f)
                                : std::sin(kTwoPi * g);
    return std::round(v * q) / q;
  });
}

namespace {

// The chip generators write one cycle of samples each.
template <class Sample>
void fill(std::span<float> cycle, Sample sample) {
  for (std::size_t n = 0; n < cycle.size(); ++n) cycle[n] = sample(n);
}

void chip_pulse(float duty, std::span<float> cycle) {
  fill(cycle, [&](std::size_t n) { return static_cast<float>(n) * 0x1p-14f < duty ? 1.0f : -1.0f; });
}

void chip_stepped_triangle(float steps, std::span<float> cycle) {
  const float half = steps / 2.0f;
  fill(cycle, [&](std::size_t n) {
    // The quarter-cycle offset starts the triangle at 0 and rising.
    const float g = static_cast<float>(n) * 0x1p-14f + 0.25f;
    const float tri = 1.0f - 4.0f * std::fabs(frac_of(g) - 0.5f);
    return std::round(tri * half) / half;
  });
}

void chip_octave_pulse(float x, std::span<float> cycle) {
  const float width = 0.5f - 0.25f * x;
  // Level moves from the base pulse to the one an octave up, and a third, two octaves up, joins
  // past x = 0.5.
  const float a1 = 1.0f - 0.6f * x, a2 = 0.6f * x, a4 = 0.25f * std::fmax(x - 0.5f, 0.0f);
  fill(cycle, [&](std::size_t n) {
    const float d = cycle_position(n);
    return (frac_of(d) < 0.5f ? a1 : -a1) + (frac_of(2.0f * d) < width ? a2 : -a2) +
           (frac_of(4.0f * d) < 0.5f ? a4 : -a4);
  });
}

void chip_shift_register(std::uint32_t length, std::span<float> cycle) {
  // The register after e steps from the seed, for every e a cycle can ask for.
  std::uint32_t states[64];
  // The seed is nonzero for the lengths chip_cycle passes, 3 to 8; a zero register would stay
  // zero.
  std::uint32_t r = 977u * length + 44257u;
  for (std::uint32_t& s : states) {
    s = r;
    r = (r >> 1) ^ ((r & 1u) ? 0xB400u : 0u);
  }
  // Length 3 gives mask 7, so an 8-step pattern repeats 8 times a cycle. The cap at 6 keeps e
  // inside the 64 states, so longer lengths differ only by seed.
  const std::uint32_t mask = (1u << std::min<std::uint32_t>(length, 6)) - 1u;
  fill(cycle, [&](std::size_t n) {
    const std::uint32_t e = whole<std::uint32_t>(64.0f * cycle_position(n)) & mask;
    return (states[e] & 2u) ? 0.8f : -0.8f;
  });
}

void chip_stepped_saw(float x, std::span<float> cycle) {
  const float levels = 4.0f - 2.0f * x;
  fill(cycle, [&](std::size_t n) {
    return std::round((1.0f - 2.0f * static_cast<float>(n) * 0x1p-14f) * levels) / levels;
  });
}

}  // namespace

void chip_cycle(const RecipeParams& p, float x, std::span<float> cycle) {
  switch (whole(p[0])) {
    case 1: chip_stepped_triangle(std::round(16.0f - 12.0f * x), cycle); break;
    case 2: chip_octave_pulse(x, cycle); break;
    case 3: chip_shift_register(whole<std::uint32_t>(5.0f * x) + 3u, cycle); break;
    case 4: chip_stepped_saw(x, cycle); break;
    default: {
      // Near each console width for most of the sweep, moving quickly between them.
      constexpr float kDuty[4] = {0.5f, 0.25f, 0.125f, 0.0625f};
      const float y = 3.0f * x;
      // The cap keeps i + 1 inside kDuty at x = 1. At x = 0.5, i = 1 and t = 0.5 give a duty of
      // 0.25 - 0.125 * 0.125, about 0.234.
      const std::uint64_t i = std::min<std::uint64_t>(whole(y), 2);
      const float t = y - static_cast<float>(i);
      chip_pulse(kDuty[i] + (kDuty[i + 1] - kDuty[i]) * t * t * t, cycle);
      break;
    }
  }
}

void chip(const RecipeParams& p, float x, std::span<Complex> bins) {
  std::vector<float> cycle(kCycleSamples);
  chip_cycle(p, x, cycle);
  cycle_to_bins(cycle, bins, kFrameBins);
}

}  // namespace hm::recipes
