// The state-variable types against the section recursion written out sample by sample, with
// drive and gliding coefficients, in blocks longer and shorter than a control block: the filter
// runs both channels side by side and works its coefficients out ahead of the recursion, and
// must land on the same numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/dsp/orvo/filter/orvo_filter.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
constexpr float kPi = 3.14159265f;

struct Section {
  float s1 = 0.0f, s2 = 0.0f;
  // Returns low and band.
  std::pair<float, float> step(float in, float g, float k) {
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float p = in - s2;
    const float b = a1 * s1 + a2 * p;
    const float l = s2 + a2 * s1 + a3 * p;
    s1 = 2.0f * b - s1;
    s2 = 2.0f * l - s2;
    return {l, b};
  }
};

struct Reference {
  Section first, second;
  bool primed = false;
  float g0 = 0, k0 = 0, d0 = 0, m0 = 0;

  void process(std::uint64_t kind, const OrvoFilterSettings& s, std::vector<float>& x) {
    const float fc = std::min(std::max(s.cutoff, 16.0f), 0.46f * kRate);
    const float r = std::clamp(s.resonance, 0.0f, 1.0f);
    const float g = std::tan(kPi * fc / kRate), k = 1.0f / (0.707f * std::pow(40.0f, r));
    const float drive = std::clamp(s.drive, 0.0f, 1.0f), mix = std::clamp(s.mix, 0.0f, 1.0f);
    if (!primed) g0 = g, k0 = k, d0 = drive, m0 = mix, primed = true;
    // Each step is its whole change divided by the block length.
    const float n = static_cast<float>(x.size());
    const float gs = (g - g0) / n, ks = (k - k0) / n, ds = (drive - d0) / n, ms = (mix - m0) / n;
    const bool driven = d0 > 0.0f || drive > 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const float t = static_cast<float>(i + 1);
      const float gi = g0 + t * gs, ki = k0 + t * ks, di = d0 + t * ds, mi = m0 + t * ms;
      const float dry = x[i];
      float in = dry;
      if (driven) {
        const float a = 1.0f + 7.0f * di;
        const float u = std::clamp(a * dry, -3.0f, 3.0f);
        in = u * (u * u + 27.0f) / (9.0f * u * u + 27.0f) / std::sqrt(a);
      }
      const auto [l, b] = first.step(in, gi, ki);
      const float high = in - ki * b - l;
      float wet = 0.0f;
      switch (static_cast<OrvoFilterKind>(kind)) {
        case OrvoFilterKind::lp12: wet = l; break;
        case OrvoFilterKind::hp12: wet = high; break;
        case OrvoFilterKind::bp: wet = ki * b; break;
        case OrvoFilterKind::notch: wet = in - ki * b; break;
        case OrvoFilterKind::peak: wet = 2.0f * l - in + ki * b; break;
        case OrvoFilterKind::lp24: wet = second.step(l, gi, 1.4142135f).first; break;
        default: {
          const auto [l2, b2] = second.step(high, gi, 1.4142135f);
          wet = high - 1.4142135f * b2 - l2;
        }
      }
      x[i] = dry + mi * (wet - dry);
    }
    g0 = g, k0 = k, d0 = drive, m0 = mix;
  }
};

TEST(OrvoFilterSections, EveryStateVariableTypeFollowsTheSectionStepsExactly) {
  struct Block {
    float cutoff, res, drive, mix;
    std::size_t n;
  };
  // Held and moving coefficients, drive switching on and off, and block lengths either side of 64.
  const Block blocks[] = {{800, 0.2f, 0.0f, 1.0f, 64},  {800, 0.2f, 0.0f, 1.0f, 64},   {2500, 0.7f, 0.5f, 0.8f, 100},
                          {300, 0.9f, 0.5f, 1.0f, 17},  {300, 0.9f, 0.0f, 1.0f, 64},   {12000, 0.0f, 1.0f, 0.3f, 5},
                          {60, 0.4f, 0.2f, 1.0f, 200}, {60, 0.4f, 0.2f, 1.0f, 64}};
  std::uint32_t seed = 7;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (std::uint64_t kind = 0; kind <= 6; ++kind) {
    OrvoFilter f;
    f.prepare(kRate);
    Reference ref_left, ref_right;  // one per channel: each channel runs the same glide
    for (const Block& b : blocks) {
      OrvoFilterSettings s;
      s.kind = kind;
      s.cutoff = b.cutoff;
      s.resonance = b.res;
      s.drive = b.drive;
      s.mix = b.mix;
      std::vector<float> left(b.n), right(b.n);
      for (std::size_t i = 0; i < b.n; ++i) left[i] = noise(), right[i] = 0.5f * noise();
      std::vector<float> want_left = left, want_right = right;
      ref_left.process(kind, s, want_left);
      ref_right.process(kind, s, want_right);
      f.process(s, left, right);
      ASSERT_EQ(left, want_left) << "type " << kind << ", cutoff " << b.cutoff;
      ASSERT_EQ(right, want_right) << "type " << kind << ", cutoff " << b.cutoff;
    }
  }
}

}  // namespace
}  // namespace hm
