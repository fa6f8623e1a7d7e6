#include "engine/dsp/orvo/voice/oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/orvo/voice/mix.h"
#include "engine/dsp/orvo/voice/spectrum.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

// A table whose frames at every level are fill(j, i) for frame j, sample i.
Wavetable made_table(std::size_t frames, const std::function<float(std::size_t, std::size_t)>& fill) {
  Wavetable t;
  t.frames = frames;
  t.samples.resize(kTableLevels * frames * kFrameStride);
  for (std::size_t l = 0; l < kTableLevels; ++l)
    for (std::size_t j = 0; j < frames; ++j) {
      float* f = t.samples.data() + (l * frames + j) * kFrameStride;
      for (std::size_t i = 0; i < kCycleLength; ++i) f[i] = fill(j, i);
      f[kCycleLength] = f[0];
    }
  return t;
}

// A ramp 0..1 across the cycle: the value read is the read position.
const Wavetable& ramp_table() {
  static const Wavetable t = made_table(1, [](std::size_t, std::size_t i) { return static_cast<float>(i) / 2048.0f; });
  return t;
}

// Frame j holds the constant j + 1, so the value read tells the frame mix.
const Wavetable& level_table() {
  static const Wavetable t = made_table(4, [](std::size_t j, std::size_t) { return static_cast<float>(j + 1); });
  return t;
}

OrvoOscSettings plain(float freq) {
  OrvoOscSettings s;
  s.freq = freq;
  s.level = 1.0f;
  s.route = 3;
  return s;
}

// One block into fresh buses; returns the direct bus's left lane.
std::vector<float> render(OrvoOscState& st, const Wavetable& t, const OrvoOscSettings& s, std::size_t n = 64,
                          std::vector<float>* right = nullptr) {
  EXPECT_LE(n, kOrvoMaxBlock);
  OrvoMixBuses buses;
  buses.clear(n);
  orvo_osc_render(st, t, s, kRate, n, buses);
  if (right) right->assign(buses.lane[2][1], buses.lane[2][1] + n);
  return {buses.lane[2][0], buses.lane[2][0] + n};
}

TEST(OrvoOscillator, UnisonGainsAndSpread) {
  EXPECT_EQ(orvo_unison_gain(1, 1.0f, 0), 1.0f);
  for (float blend : {0.0f, 0.8f}) {
    EXPECT_FLOAT_EQ(orvo_unison_gain(2, blend, 0), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(orvo_unison_gain(2, blend, 1), std::sqrt(0.5f));
  }
  EXPECT_EQ(orvo_unison_gain(3, 0.0f, 0), 0.0f);
  EXPECT_EQ(orvo_unison_gain(3, 0.0f, 1), 1.0f);
  EXPECT_EQ(orvo_unison_gain(3, 0.0f, 2), 0.0f);
  // The stack's power stays 1 while the blend raises the sides.
  for (std::size_t u : {4u, 7u, 16u})
    for (float blend : {0.3f, 1.0f}) {
      float power = 0.0f;
      for (std::size_t i = 0; i < u; ++i) power += orvo_unison_gain(u, blend, i) * orvo_unison_gain(u, blend, i);
      EXPECT_NEAR(power, 1.0f, 1e-5) << u << " copies, blend " << blend;
    }
  // The outermost copies sit exactly at the ends; the inner ones are spaced irregularly.
  EXPECT_EQ(orvo_unison_position(7, 0), -1.0f);
  EXPECT_EQ(orvo_unison_position(7, 6), 1.0f);
  EXPECT_EQ(orvo_unison_position(7, 3), 0.0f);
  EXPECT_NE(orvo_unison_position(7, 1) + orvo_unison_position(7, 5), 0.0f);
  // A single copy, and the centre copy of an odd stack at width 1, stay in the middle;
  // width 2 pushes that centre copy right; neighbours alternate sides.
  EXPECT_EQ(orvo_unison_pan(1, 0.5f, 2.0f, 0), (std::array<float, 2>{1.0f, 1.0f}));
  const auto centre = orvo_unison_pan(3, 1.0f, 1.0f, 1);
  EXPECT_FLOAT_EQ(centre[0], centre[1]);
  const auto pushed = orvo_unison_pan(3, 1.0f, 2.0f, 1);
  EXPECT_NEAR(pushed[0], 0.0f, 1e-6);
  const auto a = orvo_unison_pan(5, 1.0f, 1.0f, 0), b = orvo_unison_pan(5, 1.0f, 1.0f, 1);
  EXPECT_NE(a[0] > a[1], b[0] > b[1]);
}

TEST(OrvoOscillator, IncrementsDetuneAndLimit) {
  OrvoOscState st;
  auto s = plain(1000.0f);
  s.unison = 5;
  s.detune = 0.0f;
  render(st, ramp_table(), s);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(st.increments[i], st.increments[0]);
  EXPECT_EQ(st.increments[5], 0u);  // copies beyond the stack stay untouched

  OrvoOscState wide;
  s.detune = 1.0f;
  render(wide, ramp_table(), s);
  const double semitone = std::exp2(1.0 / 12.0);
  EXPECT_NEAR(static_cast<double>(wide.increments[4]) / wide.increments[2], semitone, 2e-4);
  EXPECT_NEAR(static_cast<double>(wide.increments[2]) / wide.increments[0], semitone, 2e-4);

  OrvoOscState high;
  render(high, ramp_table(), plain(40000.0f));
  EXPECT_EQ(high.increments[0], static_cast<std::uint32_t>(0.49 * 0x1p32));
}

TEST(OrvoOscillator, FallingPitchRampsWithoutWrapping) {
  constexpr std::size_t kN = 16;  // short enough that the phase moves less than a full turn
  OrvoOscState st;
  auto s = plain(2000.0f);
  render(st, ramp_table(), s, kN);
  const std::uint32_t high = st.increments[0];
  const std::uint32_t before = st.phases[0];
  s.freq = 1000.0f;
  render(st, ramp_table(), s, kN);
  const std::uint32_t low = st.increments[0];
  // The steps fall from the high increment to the low one: the phase moves by about their
  // mean, never by a wrapped huge step.
  const double moved = static_cast<double>(static_cast<std::uint32_t>(st.phases[0] - before));
  EXPECT_NEAR(moved / kN, (static_cast<double>(high) + low) / 2.0, static_cast<double>(high) * 0.04);
}

TEST(OrvoOscillator, FramesAndMorph) {
  // Position 1 reads the last frame alone.
  OrvoOscState st;
  auto s = plain(100.0f);
  s.pos = 1.0f;
  for (float v : render(st, level_table(), s)) EXPECT_FLOAT_EQ(v, 4.0f);

  // A move within one frame pair glides across the block; a move to another pair jumps.
  OrvoOscState g;
  s.pos = 0.1f / 3.0f;  // c = 0.1 between frames 0 and 1
  for (float v : render(g, level_table(), s)) EXPECT_NEAR(v, 1.1f, 1e-5);
  s.pos = 0.3f / 3.0f;
  const auto glide = render(g, level_table(), s);
  EXPECT_NEAR(glide[0], 1.1f + 0.2f / 64.0f, 1e-5);
  EXPECT_NEAR(glide[31], 1.2f, 1e-5);
  EXPECT_NEAR(glide[63], 1.3f, 1e-5);
  s.pos = 1.5f / 3.0f;
  EXPECT_NEAR(render(g, level_table(), s)[0], 2.5f, 1e-5);

  // Warped reads take the block's fraction as it is.
  OrvoOscState w;
  s.pos = 0.1f / 3.0f;
  s.warp = static_cast<std::uint64_t>(OrvoWarp::mirror);
  render(w, level_table(), s);
  s.pos = 0.3f / 3.0f;
  for (float v : render(w, level_table(), s)) EXPECT_NEAR(v, 1.3f, 1e-5);
}

// The read positions a warp produces over one cycle of the ramp table `samples` long.
std::vector<float> warped_cycle(OrvoWarp warp, float amount, std::size_t samples = 64) {
  OrvoOscState st;
  auto s = plain(kRate / static_cast<float>(samples));
  s.warp = static_cast<std::uint64_t>(warp);
  s.warp_amt = amount;
  std::vector<float> y;
  while (y.size() < samples) {
    const auto b = render(st, ramp_table(), s, std::min<std::size_t>(64, samples - y.size()));
    y.insert(y.end(), b.begin(), b.end());
  }
  return y;
}

TEST(OrvoOscillator, WarpModes) {
  // quantize at 1: only the first and the middle sample of the frame.
  for (float v : warped_cycle(OrvoWarp::quantize, 1.0f)) EXPECT_NEAR(v, v < 0.25f ? 0.0f : 0.5f, 1e-6);
  // quantize at 0: 256 positions, a staircase of 1/256 steps.
  for (float v : warped_cycle(OrvoWarp::quantize, 0.0f)) EXPECT_NEAR(v * 256.0f, std::round(v * 256.0f), 1e-3);

  // pwm at 1: the whole cycle in the first 8 % of the period, then the last sample held.
  const auto pwm = warped_cycle(OrvoWarp::pwm, 1.0f, 1000);
  EXPECT_NEAR(pwm[40], 0.5f, 0.01f);
  // The read stops at the cycle's end, between the last sample and the guard copy of the first.
  const float end = 2047.0f / 2048.0f * (1.0f - 0.999f);
  for (std::size_t k = 81; k < 1000; ++k) EXPECT_NEAR(pwm[k], end, 5e-5);

  // sync at 0 reads plainly, without a taper.
  const auto plain_read = warped_cycle(OrvoWarp::off, 0.0f);
  const auto sync0 = warped_cycle(OrvoWarp::sync, 0.0f);
  for (std::size_t k = 0; k < 64; ++k) EXPECT_NEAR(sync0[k], plain_read[k], 1e-5);

  // sync at 1: eight cycles per period, tapered over the first and last 1/24 of it.
  const auto sync1 = warped_cycle(OrvoWarp::sync, 1.0f, 48);
  // sample k sits at x = k / 48 (the first block reads at its target increment)
  EXPECT_NEAR(sync1[1], (8.0f / 48.0f) * 0.5f, 1e-4);   // x = 1/48: taper 0.5
  EXPECT_NEAR(sync1[3], (24.0f / 48.0f), 1e-4);         // x = 1/16: full, position frac(0.5)
  EXPECT_NEAR(sync1[6], 0.0f, 1e-4);                    // x = 1/8: a cycle boundary
  EXPECT_NEAR(sync1[47], (1.0f - 8.0f / 48.0f) * 0.5f, 1e-4);  // the closing taper

  // bend: the cycle's middle is reached late (plus) or early (minus).
  const auto plus = warped_cycle(OrvoWarp::bend_plus, 1.0f);
  const auto minus = warped_cycle(OrvoWarp::bend_minus, 1.0f);
  const float e = std::exp2(2.5f);
  EXPECT_NEAR(plus[32], std::pow(0.5f, e), 1e-4);
  EXPECT_NEAR(minus[32], 1.0f - std::pow(0.5f, e), 1e-4);

  // phase_dist at 1: the first half of the cycle is read in 2 % of the period.
  const auto dist = warped_cycle(OrvoWarp::phase_dist, 1.0f);
  EXPECT_NEAR(dist[1], 0.5f * (1.0f / 64.0f) / 0.02f, 1e-4);
  EXPECT_NEAR(dist[2], 0.5f + 0.5f * (2.0f / 64.0f - 0.02f) / 0.98f, 1e-4);

  // mirror at 1: forward twice as fast, then back.
  const auto mirror = warped_cycle(OrvoWarp::mirror, 1.0f);
  EXPECT_NEAR(mirror[16], 0.5f, 1e-4);
  EXPECT_NEAR(mirror[48], -2.0f * 0.75f + 2.0f, 1e-4);

  // Warp numbers past the last read plainly.
  const auto unknown = warped_cycle(static_cast<OrvoWarp>(13), 1.0f);
  EXPECT_EQ(unknown, plain_read);
}

TEST(OrvoOscillator, FmAndRingTakeTheModulator) {
  std::vector<float> mod(64, 0.25f);
  OrvoOscState st;
  auto s = plain(kRate / 64.0f);
  s.warp = static_cast<std::uint64_t>(OrvoWarp::fm);
  s.warp_amt = 0.5f;  // depth 4 a^2 = 1: the read moves by the modulator's value
  s.mod = mod.data();
  s.mod_freq = 100.0f;
  const auto fm = render(st, ramp_table(), s);
  EXPECT_NEAR(fm[0], 0.25f, 1e-4);
  EXPECT_NEAR(fm[48], 0.0f, 1e-3);  // 0.75 + 0.25 wraps to the cycle start

  OrvoOscState r;
  s.warp = static_cast<std::uint64_t>(OrvoWarp::ring);
  s.warp_amt = 1.0f;
  const auto ring = render(r, ramp_table(), s);
  EXPECT_NEAR(ring[32], 0.5f * 0.25f, 1e-4);

  // The plain modulator read walks its own phase by n increments.
  float out[64];
  const std::uint32_t inc = orvo_phase_increment(750.0, kRate);
  EXPECT_EQ(orvo_modulator_read(ramp_table(), 0, 750.0f, kRate, 0u, 64, out), inc * 64u);
  EXPECT_NEAR(out[1], static_cast<float>(inc) * 0x1p-32f, 1e-4);
  const Wavetable empty;
  EXPECT_EQ(orvo_modulator_read(empty, 0, 750.0f, kRate, 5u, 64, out), 5u + inc * 64u);
  EXPECT_EQ(out[7], 0.0f);
  EXPECT_EQ(orvo_nearest_frame(level_table(), 0.5f), 2u);  // 1.5 rounds away from zero
  EXPECT_EQ(orvo_nearest_frame(level_table(), 0.49f), 1u);
}

TEST(OrvoOscillator, OutputGainRampsAndRoutes) {
  OrvoOscState st;
  auto s = plain(100.0f);
  s.pos = 0.0f;
  std::vector<float> right;
  const auto first = render(st, level_table(), s, 64, &right);
  EXPECT_FLOAT_EQ(first[0], 1.0f);  // the first block starts on its gains
  s.pan = 1.0f;
  const auto panned = render(st, level_table(), s, 64, &right);
  EXPECT_NEAR(panned[0], 1.0f - 1.0f / 64.0f, 1e-5);
  EXPECT_NEAR(panned[63], 0.0f, 1e-6);
  EXPECT_NEAR(right[63], std::numbers::sqrt2_v<float>, 1e-5);

  for (std::uint64_t route : {0u, 1u, 2u, 3u, 7u}) {
    OrvoOscState r;
    s.route = route;
    OrvoMixBuses buses;
    buses.clear(16);
    orvo_osc_render(r, level_table(), s, kRate, 16, buses);
    const bool f1 = buses.lane[0][1][0] != 0.0f, f2 = buses.lane[1][1][0] != 0.0f, d = buses.lane[2][1][0] != 0.0f;
    EXPECT_EQ(f1, route == 0 || route == 2) << route;
    EXPECT_EQ(f2, route == 1 || route == 2) << route;
    EXPECT_EQ(d, route >= 3) << route;
  }
}

// A saw from the factory's basic shapes at frequencies up to 10 kHz: the level choice keeps the
// partials it plays below Nyquist, so nothing folds back.
TEST(OrvoOscillator, MipLevelKeepsASawFreeOfAliasing) {
  const auto table = WavetableBank::table(0);
  ASSERT_EQ(table->frames, 4u);
  constexpr std::size_t kN = 16384;
  double worst = -300.0;
  for (float f = 100.0f; f <= 10000.0f; f *= 1.19f) {  // a quarter-octave sweep in steps
    OrvoOscState st;
    auto s = plain(f);
    s.pos = 2.0f / 3.0f;  // the saw
    std::vector<float> y;
    while (y.size() < kN) {
      const auto b = render(st, *table, s);
      y.insert(y.end(), b.begin(), b.end());
    }
    const double db = testing::off_harmonic_db(y, f, kRate, kN);
    EXPECT_LT(db, -60.0) << f << " Hz";
    worst = std::max(worst, db);
  }
  RecordProperty("worst_off_harmonic_db", std::to_string(worst));
  // The measure sees aliasing: the full-band level read at 10 kHz folds loudly.
  std::vector<float> full(kN);
  std::uint32_t ph = 0;
  const std::uint32_t inc = orvo_phase_increment(10000.0, kRate);
  for (float& v : full) {
    v = orvo_read(table->frame(0, 2), ph);
    ph += inc;
  }
  EXPECT_GT(testing::off_harmonic_db(full, 10000.0, kRate, kN), -30.0);
}

}  // namespace
}  // namespace hm
