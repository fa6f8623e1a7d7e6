// The chorus, flanger, phaser and dimension units by what they do to impulses and tones.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/dsp/orvo/rack/dimension_unit.h"
#include "engine/dsp/orvo/rack/mod_delay_unit.h"
#include "engine/dsp/orvo/rack/phaser_unit.h"
#include "tests/engine/dsp/orvo/rack/unit_harness.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
using test::Stereo;

Stereo run(FxUnit& u, const std::vector<float>& values, Stereo in, std::size_t block = 64) {
  return test::run_unit(u, values, std::move(in), {}, block, kRate);
}

Stereo impulse(std::size_t n) {
  Stereo s{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
  s.l[0] = s.r[0] = 1.0f;
  return s;
}

Stereo sine(float hz, std::size_t n) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t j = 0; j < n; ++j) s.l[j] = s.r[j] = std::sin(2.0f * std::numbers::pi_v<float> * hz * j / kRate);
  return s;
}

float peak_after(const std::vector<float>& x, std::size_t from) {
  float p = 0.0f;
  for (std::size_t j = from; j < x.size(); ++j) p = std::max(p, std::fabs(x[j]));
  return p;
}

TEST(ModDelayUnit, WithoutDepthEveryVoiceIsOneFixedDelay) {
  // rate, depth, delay, feedback, mix; a total delay under one sample is floored at one.
  struct Case {
    unsigned voices;
    float delay_ms;
    std::size_t at;
  };
  for (const Case c : {Case{2, 10.0f, 480}, Case{1, 10.0f, 480}, Case{2, 0.01f, 1}, Case{1, 0.0f, 1}}) {
    ModDelayUnit u(c.voices);
    u.prepare(kRate);
    const Stereo out = run(u, {0.7f, 0.0f, c.delay_ms, 0.0f, 1.0f}, impulse(1024));
    for (std::size_t j = 0; j < out.l.size(); ++j) {
      const float want = j == c.at ? 1.0f : 0.0f;
      ASSERT_NEAR(out.l[j], want, 1e-6f) << c.voices << " voices, " << c.delay_ms << " ms, sample " << j;
      ASSERT_NEAR(out.r[j], want, 1e-6f) << c.voices << " voices, " << c.delay_ms << " ms, sample " << j;
    }
  }
}

TEST(ModDelayUnit, NegativeFeedbackInvertsTheRecirculation) {
  ModDelayUnit flanger(1);
  flanger.prepare(kRate);
  const Stereo out = run(flanger, {0.3f, 0.0f, 2.0f, -0.5f, 1.0f}, impulse(400));
  EXPECT_NEAR(out.l[96], 1.0f, 1e-6f);
  EXPECT_NEAR(out.l[192], -0.5f, 1e-6f);
  EXPECT_NEAR(out.l[288], 0.25f, 1e-6f);
}

TEST(ModDelayUnit, TheSweepSpansDelayToDelayPlusDepthAndResetRestartsIt) {
  // A 1 ms delay swept 4 ms deep: a click train's echoes land between 48 and 240 samples late.
  ModDelayUnit chorus(1);
  chorus.prepare(kRate);
  std::vector<float> values = {5.0f, 4.0f, 1.0f, 0.0f, 1.0f};
  Stereo in{std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f)};
  run(chorus, values, in);
  EXPECT_GT(chorus.phase(), 0.0f);
  chorus.reset();
  EXPECT_EQ(chorus.phase(), 0.0f);
  const Stereo out = run(chorus, values, impulse(400));
  std::size_t first = 0;
  while (first < out.l.size() && std::fabs(out.l[first]) < 1e-4f) ++first;
  EXPECT_GE(first, 48u);
  EXPECT_LE(first, 241u);
}

TEST(PhaserUnit, TwoStagesAtFullMixNotchTheCentre) {
  // Two first-order all-passes turn the centre frequency half a cycle: half wet and half dry
  // cancel there, and a tone far below passes.
  const std::vector<float> values = {0.5f, 0.0f, 1000.0f, 0.0f, 1.0f, 2.0f};
  PhaserUnit at_centre, below;
  at_centre.prepare(kRate);
  below.prepare(kRate);
  EXPECT_LT(peak_after(run(at_centre, values, sine(1000.0f, 9600)).l, 4800), 0.01f);
  EXPECT_GT(peak_after(run(below, values, sine(50.0f, 9600)).l, 4800), 0.9f);
}

TEST(PhaserUnit, StagesAboveEightActAsEightAndTwoDiffersFromThree) {
  const auto out = [](float stages) {
    PhaserUnit u;
    u.prepare(kRate);
    return run(u, {0.8f, 0.7f, 900.0f, 0.4f, 1.0f, stages}, sine(440.0f, 4096)).l;
  };
  EXPECT_EQ(out(8.0f), out(20.0f));
  EXPECT_EQ(out(8.0f), out(8.9f));
  EXPECT_NE(out(2.0f), out(3.0f));
  EXPECT_EQ(out(2.0f), out(0.0f));  // below two acts as two
}

TEST(PhaserUnit, TheSweepIsHeldBelowFortyFivePercentOfTheRate) {
  // Centre 8000 Hz at full depth swings up to 32 kHz at the sine's top; at 44.1 kHz it is held
  // at 19845 Hz, and at the bottom no lower than 20 Hz.
  const auto k_of = [](double f, double rate) {
    const double t = std::tan(std::numbers::pi * f / rate);
    return (t - 1.0) / (t + 1.0);
  };
  EXPECT_NEAR(PhaserUnit::coefficient(8000.0f, 1.0f, 0.25f, 44100.0f), k_of(19845.0, 44100.0), 1e-5);
  EXPECT_NEAR(PhaserUnit::coefficient(30.0f, 1.0f, 0.75f, 44100.0f), k_of(20.0, 44100.0), 1e-6);
  EXPECT_NEAR(PhaserUnit::coefficient(1000.0f, 0.5f, 0.25f, 48000.0f), k_of(2000.0, 48000.0), 1e-6);
}

TEST(PhaserUnit, PhaseAdvancesByTheSameAmountHoweverTheBlockIsCut) {
  const std::vector<float> values = {0.37f, 0.5f, 700.0f, 0.2f, 0.5f, 4.0f};
  PhaserUnit whole, cut;
  whole.prepare(kRate);
  cut.prepare(kRate);
  run(whole, values, sine(300.0f, 48000), 1000);
  run(cut, values, sine(300.0f, 48000), 37);
  EXPECT_NEAR(whole.phase(), 0.37f, 1e-4f);
  EXPECT_NEAR(cut.phase(), 0.37f, 1e-4f);
}

TEST(DimensionUnit, AtAmountZeroFourStaticTapsStillWiden) {
  // Taps at 6, 10, 14 and 18 ms, mixed +1 -0.6 +1 -0.6 on the left and -0.6 +1 -0.6 +1 on the
  // right, half of each at full mix, added to the dry signal.
  DimensionUnit u;
  u.prepare(kRate);
  const Stereo out = run(u, {0.0f, 0.5f, 1.0f}, impulse(1024));
  const std::size_t taps[] = {288, 480, 672, 864};
  const float left[] = {0.5f, -0.3f, 0.5f, -0.3f}, right[] = {-0.3f, 0.5f, -0.3f, 0.5f};
  for (std::size_t j = 1; j < out.l.size(); ++j) {
    float want_l = 0.0f, want_r = 0.0f;
    for (std::size_t t = 0; t < 4; ++t) {
      if (j == taps[t]) want_l = left[t], want_r = right[t];
    }
    ASSERT_NEAR(out.l[j], want_l, 1e-3f) << j;
    ASSERT_NEAR(out.r[j], want_r, 1e-3f) << j;
  }
  EXPECT_EQ(out.l[0], 1.0f);
  EXPECT_EQ(out.r[0], 1.0f);
}

TEST(DimensionUnit, ResetSilencesTheTaps) {
  DimensionUnit u;
  u.prepare(kRate);
  run(u, {1.0f, 0.8f, 1.0f}, sine(200.0f, 2048));
  u.reset();
  const Stereo out = run(u, {1.0f, 0.8f, 1.0f}, Stereo{std::vector<float>(2048), std::vector<float>(2048)});
  EXPECT_EQ(peak_after(out.l, 0), 0.0f);
  EXPECT_EQ(peak_after(out.r, 0), 0.0f);
}

}  // namespace
}  // namespace hm
