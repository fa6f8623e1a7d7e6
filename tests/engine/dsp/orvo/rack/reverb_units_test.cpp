/*
 * Checks two reverb units, partly through the sizes and settings they report and partly through
 * their sound. Most audio tests feed the same seeded noise to separately prepared instances, so
 * settings that should act alike must give bit-identical output. Tails are judged by comparing the
 * energy of windows in the output. Parameters go in as plain lists whose order must match the
 * comment above each helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/dsp/orvo/rack/reverb_unit.h"
#include "engine/dsp/orvo/rack/shimmer_unit.h"
#include "tests/engine/dsp/orvo/rack/unit_harness.h"

namespace hm {
namespace {

using test::constant;
using test::run_unit;
using test::Stereo;

// size, damping, predelay_ms, low_cut, width, mix
std::vector<float> reverb_values(float predelay_ms, float mix = 0.3f) { return {0.7f, 0.4f, predelay_ms, 150.0f, 1.0f, mix}; }

// The same seed gives the same samples on every call. It must not be 0, because the shifts and
// xors would then stay at 0 and every left sample would be -1.
Stereo noise(std::size_t n, std::uint32_t seed = 1) {
  Stereo s = constant(n, 0, 0);
  for (std::size_t j = 0; j < n; ++j) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    // The top 24 bits fit a float exactly; scaled by 2^-23 they span 0 up to 2, and the offset
    // brings that to -1 up to 1.
    s.l[j] = static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
    s.r[j] = -0.5f * s.l[j];
  }
  return s;
}

// A plain sum of squares over [from, to), not divided by the length, so windows being compared
// need equal lengths.
float energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
  float e = 0.0f;
  for (std::size_t j = from; j < to; ++j) e += v[j] * v[j];
  return e;
}

TEST(ReverbUnit, PredelayZeroIsOneSampleAndTheMixAloneKeepsTheRoom) {
  ReverbUnit u;
  u.prepare(48000.0f);
  u.set_params(reverb_values(0));
  EXPECT_EQ(u.room().predelay_samples(), 1u);
  u.set_params(reverb_values(30));
  // 30 ms x 48 samples per ms = 1440.
  EXPECT_EQ(u.room().predelay_samples(), 1440u);
  const auto applied = u.applied();
  u.set_params(reverb_values(30, 0.9f));
  EXPECT_EQ(u.applied(), applied);
}

TEST(ReverbUnit, WorksTheWholeBlockAndMixesWetOverDry) {
  ReverbUnit whole, cut, dry;
  for (ReverbUnit* u : {&whole, &cut, &dry}) {
    u->prepare(48000.0f);
    u->set_params(reverb_values(10));
    u->reset();
  }
  const Stereo in = noise(2048);
  const Stereo a = run_unit(whole, reverb_values(10), in, {}, 2048);
  const Stereo b = run_unit(cut, reverb_values(10), in, {}, 64);
  // Exact equality: the block length, 2048 or 64, must not change a single sample.
  EXPECT_EQ(a.l, b.l);
  EXPECT_NE(a.l, in.l);
  EXPECT_EQ(run_unit(dry, reverb_values(10, 0), in, {}, 2048).l, in.l);
}

// decay_s, size, damping, amount, pitch, mod, freeze, predelay_ms, low_cut, mix
std::vector<float> shimmer_values(float decay_s, float amount = 0.5f, float pitch = 0, float freeze = 0,
                                  float mix = 1, float predelay_ms = 10) {
  return {decay_s, 0.7f, 0.3f, amount, pitch, 0.5f, freeze, predelay_ms, 100.0f, mix};
}

ShimmerUnit fresh_shimmer(float rate = 48000.0f) {
  ShimmerUnit u;
  u.prepare(rate);
  return u;
}

// Line and predelay sizes are powers of two, so 44.1 kHz needs the same 8192 as 48 kHz. Diffuser
// lengths scale with the rate and are cut down, not rounded: 419 x 44100 / 48000 = 384.96 gives
// 384.
TEST(ShimmerUnit, MemoriesFollowTheRate) {
  struct Case {
    float rate;
    std::size_t line, pre;
    std::array<std::size_t, 4> diffusers;
  };
  const Case cases[] = {{48000, 8192, 16384, {211, 317, 419, 547}}, {96000, 16384, 32768, {422, 634, 838, 1094}},
                        {44100, 8192, 16384, {193, 291, 384, 502}}};
  for (const Case& c : cases) {
    ShimmerUnit u = fresh_shimmer(c.rate);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(u.line(k).size(), c.line) << c.rate;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(u.diffuser(i).size(), c.diffusers[i]) << c.rate;
    EXPECT_EQ(u.predelay().size(), c.pre);
    EXPECT_EQ(u.shifter().size(), c.pre);
  }
}

TEST(ShimmerUnit, DecayBelowATenthOfASecondActsAsATenth) {
  ShimmerUnit a = fresh_shimmer(), b = fresh_shimmer();
  const Stereo in = noise(4800);
  EXPECT_EQ(run_unit(a, shimmer_values(0.01f), in).l, run_unit(b, shimmer_values(0.1f), in).l);
}

TEST(ShimmerUnit, PredelayZeroIsOneSampleAndThePitchSetsTheShifterDirection) {
  ShimmerUnit u = fresh_shimmer();
  struct Case {
    float pitch, ratio;
  };
  // Pitch 9 is out of range and acts as 3. The unit is shared by all cases, so one run of 64
  // samples must be enough for a new pitch to take hold.
  for (const Case c : {Case{0, 2}, Case{1, 1.5f}, Case{2, 4}, Case{3, 0.5f}, Case{9, 0.5f}}) {
    run_unit(u, shimmer_values(2, 0.5f, c.pitch, 0, 1, 0), constant(64, 0, 0));
    EXPECT_EQ(u.predelay_samples(), 1.0f);
    // The step is a fraction of a 90 ms window (4320 samples): ratio 2 gives -1/4320, ratio 0.5
    // gives +0.5/4320, so the sign tells up from down.
    EXPECT_FLOAT_EQ(u.shifter_step(), (1.0f - c.ratio) / (0.09f * 48000.0f)) << c.pitch;
  }
}

TEST(ShimmerUnit, AmountZeroIsAPlainReverbWhateverThePitch) {
  ShimmerUnit up = fresh_shimmer(), down = fresh_shimmer(), shimmering = fresh_shimmer();
  const Stereo in = noise(24000);
  const Stereo a = run_unit(up, shimmer_values(3, 0, 0), in);
  EXPECT_EQ(a.l, run_unit(down, shimmer_values(3, 0, 3), in).l);
  EXPECT_NE(a.l, run_unit(shimmering, shimmer_values(3, 1, 0), in).l);
  // Guards the equality above against passing on two silent outputs.
  EXPECT_GT(energy(a.l, 12000, 24000), 1.0f);
}

TEST(ShimmerUnit, FreezeHoldsTheTailAndReleasingLetsItDecay) {
  ShimmerUnit frozen = fresh_shimmer(), free = fresh_shimmer();
  Stereo in = noise(24000);
  // Both units are charged with the same noise, so they differ only in the freeze that follows.
  run_unit(frozen, shimmer_values(0.5f, 0), in);
  run_unit(free, shimmer_values(0.5f, 0), in);
  // Freeze on: new input is shut out within 50 ms and the lines stop losing energy.
  const Stereo loud = noise(96000, 7);
  const Stereo held = run_unit(frozen, shimmer_values(0.5f, 0, 0, 1), loud);
  const Stereo gone = run_unit(free, shimmer_values(0.5f, 0, 0, 0), constant(96000, 0, 0));
  EXPECT_EQ(frozen.freeze(), 1.0f);
  // Both windows are 9600 samples. The early one starts at 100 ms, after the input has been shut
  // out.
  const float early = energy(held.l, 4800, 14400), late = energy(held.l, 86400, 96000);
  // (only the interpolation of the moving line reads still wears it down, slowly)
  EXPECT_GT(late, 0.25f * early);
  // 1e-6 in energy is 60 dB down.
  EXPECT_LT(energy(gone.l, 86400, 96000), 1e-6f * early);
  std::array<float, 8> m{};
  frozen.meters(m);
  EXPECT_EQ(m[1], 1.0f);
  EXPECT_GT(m[0], 0.0f);
  // Freeze off: it decays again.
  const Stereo after = run_unit(frozen, shimmer_values(0.5f, 0, 0, 0), constant(96000, 0, 0));
  EXPECT_LT(energy(after.l, 86400, 96000), 1e-6f * early);
}

TEST(ShimmerUnit, ResetSilencesTheTail) {
  ShimmerUnit u = fresh_shimmer();
  // With a 4 s decay the tail would still be loud in the next 9600 samples, so the silence can
  // only come from the reset.
  run_unit(u, shimmer_values(4, 1), noise(9600));
  u.reset();
  const Stereo out = run_unit(u, shimmer_values(4, 1), constant(9600, 0, 0));
  // Only the lines' anti-denormal offset is left.
  EXPECT_LT(energy(out.l, 0, 9600), 1e-30f);
  EXPECT_LT(u.level(), 1e-15f);
}

}  // namespace
}  // namespace hm
