// The unison stack's fast paths against the plain per-sample walk: each copy read at its own
// ramping 32-bit phase, copies summed in order, and the per-copy constants kept between blocks
// never standing in for values that have moved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/orvo/voice/mix.h"
#include "engine/dsp/orvo/voice/oscillator.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

struct Block {
  std::vector<float> left, right;
};

Block render(OrvoOscState& st, const Wavetable& t, const OrvoOscSettings& s, std::size_t n) {
  OrvoMixBuses buses;
  buses.clear(n);
  orvo_osc_render(st, t, s, kRate, n, buses);
  return {{buses.lane[2][0], buses.lane[2][0] + n}, {buses.lane[2][1], buses.lane[2][1] + n}};
}

// The stack sample by sample, the long way round: every copy at its own phase, its
// increment ramping from the stored one, the copies added in order, then the output gain.
Block walk(OrvoOscState& st, const Wavetable& t, const OrvoOscSettings& s, std::size_t n) {
  const std::size_t u = orvo_unison_count(static_cast<double>(s.unison));
  const float q = std::min((s.detune * 0.06f + 1.0f) * s.freq / kRate, 0.49f);
  const float* frame = t.frame(orvo_mip_level(q), 0);
  const bool first = st.first_block != 0;
  std::vector<float> l(n, 0.0f), r(n, 0.0f);
  for (std::size_t c = 0; c < u; ++c) {
    const double e = static_cast<double>(s.detune) * orvo_unison_position(u, c) * std::log(2.0) / 12.0;
    const std::uint32_t inc = orvo_phase_increment((1.0 + e + e * e * 0.5) * s.freq, kRate);
    const std::uint32_t start = first ? inc : st.increments[c];
    const std::int64_t step = (std::int64_t{inc} - std::int64_t{start}) / static_cast<std::int64_t>(n);
    const auto [gl, gr] = orvo_unison_pan(u, s.blend, s.width, c);
    for (std::size_t k = 0; k < n; ++k) {
      const float v = orvo_read(frame, st.phases[c]);
      l[k] += gl * v;
      r[k] += gr * v;
      st.phases[c] += static_cast<std::uint32_t>(std::int64_t{start} + static_cast<std::int64_t>(k + 1) * step);
    }
    st.increments[c] = inc;
  }
  const auto g = orvo_pan_gains(s.level, s.pan);
  const auto g0 = first ? g : st.gains;
  Block out{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    const float kf = static_cast<float>(k + 1);
    out.left[k] = 0.0f + l[k] * (g0[0] + kf * ((g[0] - g0[0]) / static_cast<float>(n)));
    out.right[k] = 0.0f + r[k] * (g0[1] + kf * ((g[1] - g0[1]) / static_cast<float>(n)));
  }
  st.gains = g;
  st.first_block = 0;
  return out;
}

OrvoOscState spread_phases() {
  OrvoOscState st;
  for (std::size_t c = 0; c < kOrvoMaxUnison; ++c) st.phases[c] = 0x9E3779B9u * static_cast<std::uint32_t>(c + 1);
  return st;
}

TEST(OrvoUnisonStack, EveryCopyFollowsItsOwnRampingPhase) {
  const auto table = WavetableBank::table(0);
  // Odd and even stacks, falling and rising pitch, full and ragged blocks (the tail samples
  // after the last group of four), held pitches over whole groups of 16, and a phase that wraps
  // within the block.
  struct Step {
    float freq;
    std::size_t n;
  };
  const Step steps[] = {{220.0f, 64}, {233.0f, 17}, {180.0f, 64}, {180.0f, 3},  {180.0f, 64},
                        {180.0f, 16}, {180.0f, 48}, {5000.0f, 61}, {30.0f, 64}};
  for (std::size_t unison : {1, 2, 3, 4, 7, 16}) {
    OrvoOscSettings s;
    s.route = 3;
    s.level = 0.8f;
    s.pan = -0.3f;
    s.unison = unison;
    s.detune = 0.6f;
    s.blend = 0.7f;
    s.width = 1.4f;
    OrvoOscState fast = spread_phases(), slow = spread_phases();
    for (const Step& step : steps) {
      s.freq = step.freq;
      const Block a = render(fast, *table, s, step.n);
      const Block b = walk(slow, *table, s, step.n);
      ASSERT_EQ(a.left, b.left) << unison << " copies at " << step.freq << " Hz, n = " << step.n;
      ASSERT_EQ(a.right, b.right) << unison << " copies at " << step.freq << " Hz, n = " << step.n;
      ASSERT_EQ(fast.phases, slow.phases) << unison;
      ASSERT_EQ(fast.increments, slow.increments) << unison;
    }
  }
}

TEST(OrvoUnisonStack, KeptConstantsFollowEverySettingThatMoves) {
  const auto table = WavetableBank::table(0);
  OrvoOscSettings s;
  s.route = 2;
  s.freq = 110.0f;
  s.unison = 5;
  OrvoOscState kept = spread_phases(), fresh = spread_phases();
  // Each block moves one input of the kept values (or none), then all return.
  const auto moves = std::vector<void (*)(OrvoOscSettings&)>{
      [](OrvoOscSettings&) {},
      [](OrvoOscSettings& x) { x.detune = 0.9f; },
      [](OrvoOscSettings& x) { x.blend = 0.2f; },
      [](OrvoOscSettings& x) { x.width = 1.9f; },
      [](OrvoOscSettings& x) { x.freq = 117.0f; },
      [](OrvoOscSettings& x) { x.unison = 8; },
      [](OrvoOscSettings& x) { x.level = 0.3f; },
      [](OrvoOscSettings& x) { x.pan = 0.9f; },
      [](OrvoOscSettings& x) { x.pos = 0.6f; },
      [](OrvoOscSettings& x) { x.unison = 5; },
      [](OrvoOscSettings& x) { x = OrvoOscSettings{}; x.route = 2; x.freq = 110.0f; x.unison = 5; },
  };
  for (std::size_t b = 0; b < moves.size(); ++b) {
    moves[b](s);
    fresh.cache = OrvoUnisonCache{};  // nothing kept: every value computed anew
    OrvoMixBuses x, y;
    x.clear(64);
    y.clear(64);
    orvo_osc_render(kept, *table, s, kRate, 64, x);
    orvo_osc_render(fresh, *table, s, kRate, 64, y);
    for (std::size_t bus = 0; bus < 3; ++bus)
      for (std::size_t c = 0; c < 2; ++c)
        ASSERT_EQ(std::vector<float>(x.lane[bus][c], x.lane[bus][c] + 64),
                  std::vector<float>(y.lane[bus][c], y.lane[bus][c] + 64))
            << "block " << b;
  }
}

}  // namespace
}  // namespace hm
